#pragma once
// Library entries for the date of the running time step, calendar facts,
// temporal values over the run, user messages and screen refreshes. The
// date entries read the run clock installed in the library's environment.

#include "model/value.h"

namespace dorirav::library {

// Integer scalars from the run clock's current date-time.
void CurrentHour(TOMEValue* res);   // 0..23
void CurrentDay(TOMEValue* res);    // day of the year, 1..366
void CurrentMonth(TOMEValue* res);  // 1..12
void CurrentYear(TOMEValue* res);
void DayOfMonth(TOMEValue* res);
// Not offered: -1 and a report.
void CurrentWeek(TOMEValue* res);
void CurrentFortnight(TOMEValue* res);
// Days from the current date to the next step's date (double scalar).
void TimeStepLength(TOMEValue* res);

void NumberOfDaysInMonth(TOMEValue* res, TOMEValue* month, TOMEValue* year);  // byte scalar
void NumberOfDaysInYear(TOMEValue* res, TOMEValue* year);                      // integer scalar

// src becomes a temporal one-row matrix with an element per step of the run.
void InitTemp(TOMEValue* src, int precision, int erase);
// Reports user message number num1 (truncated) of the project's list.
void ShowMessage(TOMEValue* num1);
// Asks every open view to redraw from the current values.
void RefreshScreen();

}  // namespace dorirav::library
