// The library entries as compiled code calls them: arguments arrive in the
// order the code pushed them, which is the order of each entry's parameters.
#include "project/model_loader.h"
#include "runtime/library_grid.h"
#include "runtime/library_maths.h"
#include "runtime/library_matrix.h"
#include "runtime/library_operators.h"
#include "runtime/library_simplex.h"
#include "runtime/library_time.h"

namespace dorirav {

// Raises a run error instead of returning, so the caller never goes on with the reference it could
// not resolve.
void ValueTableDispatch::InvalidReference() { throw EModelRunError("Invalid value reference"); }

// Runs the library routine for `entry` with the arguments pushed by compiled code. Most routines
// write their result into one of the argument values, so Call returns 0; only Test gives a
// meaningful result.
std::uint32_t ValueTableDispatch::Call(LibraryEntry entry, std::span<const std::uint32_t> arguments) {
    namespace lib = library;
    // v(i) turns raw argument i into a value through ValueOf; the span is a small view, so
    // capturing it by copy is cheap.
    const auto v = [this, arguments](std::size_t index) { return ValueOf(arguments[index]); };
    // k(i) treats the raw word as a signed integer constant: the first cast reinterprets the bits,
    // so 0xFFFFFFFE gives -2, not 4294967294.
    const auto k = [arguments](std::size_t index) {
        return static_cast<int>(static_cast<std::int32_t>(arguments[index]));
    };
    using E = LibraryEntry;
    // There is no default branch: an entry that matches no case does nothing and falls through to
    // return 0.
    switch (entry) {
        case E::Assign: lib::Assign(v(0), v(1)); break;
        case E::Add: lib::Add(v(0), v(1), v(2)); break;
        case E::Sub: lib::Sub(v(0), v(1), v(2)); break;
        case E::Mult: lib::Mult(v(0), v(1), v(2)); break;
        case E::Div: lib::Div(v(0), v(1), v(2)); break;
        case E::LT: lib::LT(v(0), v(1), v(2)); break;
        case E::GT: lib::GT(v(0), v(1), v(2)); break;
        case E::GE: lib::GE(v(0), v(1), v(2)); break;
        case E::LE: lib::LE(v(0), v(1), v(2)); break;
        case E::NE: lib::NE(v(0), v(1), v(2)); break;
        case E::EQ: lib::EQ(v(0), v(1), v(2)); break;
        case E::And: lib::And(v(0), v(1), v(2)); break;
        case E::Or: lib::Or(v(0), v(1), v(2)); break;
        // The truth of the value comes back as 1 or 0, so the compiled code can branch on the
        // returned word itself.
        case E::Test: return lib::Test(v(0)) ? 1u : 0u;
        // The last argument is a plain integer read through k, not a value; Array2Index,
        // CreateMatrix, InitTemp, QuickSort, SimplexLP and InitialiseMatrix mix the two kinds in
        // the same way at their own positions.
        case E::ArrayIndex: lib::ArrayIndex(v(0), v(1), v(2), k(3)); break;
        case E::Array2Index: lib::Array2Index(v(0), v(1), v(2), v(3), k(4)); break;
        case E::CreateMatrix: lib::CreateMatrix(v(0), v(1), v(2), k(3), k(4)); break;
        case E::ByteType: lib::ByteType(v(0), v(1)); break;
        case E::IntegerType: lib::IntegerType(v(0), v(1)); break;
        case E::SingleType: lib::SingleType(v(0), v(1)); break;
        case E::DoubleType: lib::DoubleType(v(0), v(1)); break;
        case E::Increment: lib::Increment(v(0)); break;
        case E::Decrement: lib::Decrement(v(0)); break;
        case E::CurrentHour: lib::CurrentHour(v(0)); break;
        case E::CurrentDay: lib::CurrentDay(v(0)); break;
        case E::CurrentWeek: lib::CurrentWeek(v(0)); break;
        case E::CurrentFortnight: lib::CurrentFortnight(v(0)); break;
        case E::CurrentMonth: lib::CurrentMonth(v(0)); break;
        case E::CurrentYear: lib::CurrentYear(v(0)); break;
        case E::MatrixWidth: lib::MatrixWidth(v(0), v(1)); break;
        case E::MatrixHeight: lib::MatrixHeight(v(0), v(1)); break;
        case E::NaturalLog: lib::NaturalLog(v(0), v(1)); break;
        case E::Log10: lib::Log10(v(0), v(1)); break;
        case E::Exp: lib::Exp(v(0), v(1)); break;
        case E::Sqrt: lib::Sqrt(v(0), v(1)); break;
        case E::Power: lib::Power(v(0), v(1), v(2)); break;
        case E::Sin: lib::Sin(v(0), v(1)); break;
        case E::Cos: lib::Cos(v(0), v(1)); break;
        case E::Tan: lib::Tan(v(0), v(1)); break;
        case E::ArcSin: lib::ArcSin(v(0), v(1)); break;
        case E::ArcCos: lib::ArcCos(v(0), v(1)); break;
        case E::ArcTan: lib::ArcTan(v(0), v(1)); break;
        case E::Pi: lib::Pi(v(0)); break;
        case E::TimeStepLength: lib::TimeStepLength(v(0)); break;
        case E::Rand: lib::Rand(v(0), v(1)); break;
        case E::Odd: lib::Odd(v(0), v(1)); break;
        case E::Even: lib::Even(v(0), v(1)); break;
        case E::Min: lib::Min(v(0), v(1), v(2)); break;
        case E::Max: lib::Max(v(0), v(1), v(2)); break;
        case E::Mod: lib::Mod(v(0), v(1), v(2)); break;
        case E::Dividend: lib::Dividend(v(0), v(1), v(2)); break;
        // This entry names a cell, not a routine, so calling it stops the run instead of doing
        // nothing.
        case E::LineNumber: throw EModelRunError("The line number cell is not a routine");
        case E::InitTemp: lib::InitTemp(v(0), k(1), k(2)); break;
        case E::RefreshScreen: lib::RefreshScreen(); break;
        case E::QuickSort: lib::QuickSort(v(0), v(1), k(2), k(3)); break;
        case E::Not: lib::Not(v(0), v(1)); break;
        case E::ShowMessage: lib::ShowMessage(v(0)); break;
        case E::SimplexLP: lib::SimplexLP(v(0), v(1), v(2), k(3), v(4), v(5)); break;
        case E::GridSum: lib::GridSum(v(0), v(1), v(2), v(3)); break;
        case E::GridDiff: lib::GridDiff(v(0), v(1), v(2), v(3)); break;
        case E::GridProd: lib::GridProd(v(0), v(1), v(2), v(3)); break;
        case E::GridDiv: lib::GridDiv(v(0), v(1), v(2), v(3)); break;
        case E::Transpose: lib::Transpose(v(0), v(1)); break;
        case E::SliceRow: lib::SliceRow(v(0), v(1), v(2)); break;
        case E::SliceCol: lib::SliceCol(v(0), v(1), v(2)); break;
        case E::WhereTo: lib::WhereTo(v(0), v(1), v(2), v(3), v(4)); break;
        case E::NumberOfDaysInMonth: lib::NumberOfDaysInMonth(v(0), v(1), v(2)); break;
        case E::NumberOfDaysInYear: lib::NumberOfDaysInYear(v(0), v(1)); break;
        case E::DayOfMonth: lib::DayOfMonth(v(0)); break;
        case E::Round: lib::Round(v(0), v(1)); break;
        case E::Trunc: lib::Trunc(v(0), v(1)); break;
        case E::Identity: lib::Identity(v(0), v(1), v(2)); break;
        case E::InitialiseMatrix: lib::InitialiseMatrix(v(0), k(1), v(2)); break;
        case E::MatrixInverse: lib::MatrixInverse(v(0), v(1)); break;
        case E::Abs: lib::Abs(v(0), v(1)); break;
        case E::Median: lib::Median(v(0), v(1)); break;
        case E::Mean: lib::Mean(v(0), v(1)); break;
        case E::ZeroMedian: lib::ZeroMedian(v(0), v(1), v(2)); break;
        case E::ZeroMean: lib::ZeroMean(v(0), v(1), v(2)); break;
        case E::ZeroValues: lib::ZeroValues(v(0), v(1), v(2)); break;
    }
    // Reached by every routine except Test; their results live in the argument values.
    return 0;
}

}  // namespace dorirav
