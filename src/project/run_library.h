#pragma once
// The run library as the person sees it: each run's saved values grouped by
// the object whose data they saved, and a run's values written out as
// spreadsheet files. The run library view and the command-line tool both
// show this grouping, so a run looks the same wherever it is listed.

#include <filesystem>
#include <string>
#include <vector>

namespace dorirav {

class TOMEDataInst;
class TOMEDObject;
class TOMEParseLib;
class TOMEParseRes;
class TOMEProjectData;
class TOMEValue;

// Caption of the group of saved values whose data instance was deleted.
inline constexpr const char* kDeletedDataCaption = "(deleted data)";

struct SavedValueGroup {
    // Null for the values whose data instance has been deleted since.
    TOMEDObject* object = nullptr;
    std::vector<TOMEParseRes*> values;
};

// The run's saved values by object: objects in project order, each with its
// values of this run in the order the object keeps them; the values whose
// data is gone come last, in one group without an object.
std::vector<SavedValueGroup> GroupSavedValues(const TOMEParseLib& run);

// The run named `name`, or the n-th run of the library for "#n" (from 1).
// Throws std::runtime_error naming the problem when there is none, or when
// several runs carry the name.
TOMEParseLib& FindRun(const TOMEProjectData& project, const std::string& name);

// The value the run saved of `instance`; when it saved one at several
// steps, the last. None when it saved none.
TOMEValue* LastSavedValue(const TOMEParseLib& run, const TOMEDataInst& instance);

// Writes every saved value of the run into `folder` (which must exist), one
// comma-separated file per object and data template, named after them. A
// file starts with a header line: "Step" when it holds values of several
// steps, "Date" for temporal values (one line per time step), "Row" for
// matrices of several rows, then "Value" or the column numbers. Returns the
// names of the files written. Throws std::runtime_error when a file cannot
// be written.
std::vector<std::string> ExportRunValues(const TOMEParseLib& run, const std::filesystem::path& folder);

// The file name ExportRunValues gives a group: "<object>-<template>.csv"
// with characters that could leave the folder replaced by "_".
std::string ExportFileName(const std::string& objectName, const std::string& templateName);

}  // namespace dorirav
