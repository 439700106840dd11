/*
 * Defines the run-time library table: the argument layouts of the routines and one row per library
 * entry. The rows give the entry's name, the listing text that loads its slot and its stack
 * arguments. A compile-time check ties each row's position to its entry's slot index, so lookups
 * by entry can index the array directly. Lookups by name scan it.
 */
#include "compiler/library_table.h"

#include <algorithm>

namespace dorirav {
namespace {

using K = ArgumentKind;
using Args = std::span<const LibraryArgument>;

// Each array lists arguments in push order, so the last one named sits nearest the top of the
// stack. Here the destination is pushed last. These arrays have static storage, so the spans the
// rows hold stay valid for the whole run.
constexpr LibraryArgument kAssignArgs[] = {{K::Operand, "source"}, {K::Result, "destination"}};
// Both operands come first and the result is pushed last.
constexpr LibraryArgument kBinaryArgs[] = {{K::Operand, "a"}, {K::Operand, "b"}, {K::Result, "res"}};
// A single operand and no result object.
constexpr LibraryArgument kTestArgs[] = {{K::Operand, "value"}};
// The element and the matrix are named objects the routine may rewrite. x is the index value, and
// store is a small keyword code.
constexpr LibraryArgument kArrayIndexArgs[] = {
    {K::Variable, "element"}, {K::Variable, "matrix"}, {K::Operand, "x"}, {K::Constant, "store"}};
// The same layout as the one-index form, with a second index y before the store code.
constexpr LibraryArgument kArray2IndexArgs[] = {{K::Variable, "element"}, {K::Variable, "matrix"},
                                                {K::Operand, "x"},        {K::Operand, "y"},
                                                {K::Constant, "store"}};
// The matrix is resized in place from the width and height operands. Precision and erase are
// keyword codes pushed last.
constexpr LibraryArgument kCreateMatrixArgs[] = {{K::Variable, "matrix"},     {K::Operand, "width"},
                                                 {K::Operand, "height"},      {K::Constant, "precision"},
                                                 {K::Constant, "erase"}};
// Only a result object, for routines that read nothing from the stack.
constexpr LibraryArgument kResultArgs[] = {{K::Result, "res"}};
// The result comes first and the value is pushed last. This is the reverse of the assign and not
// layouts, so the two cannot be swapped.
constexpr LibraryArgument kUnaryArgs[] = {{K::Result, "res"}, {K::Operand, "value"}};
// The result is deepest, then the two operands in order.
constexpr LibraryArgument kTwoOperandArgs[] = {{K::Result, "res"}, {K::Operand, "a"}, {K::Operand, "b"}};
// One named object, changed in place.
constexpr LibraryArgument kStepArgs[] = {{K::Variable, "variable"}};
// The variable, then two keyword codes.
constexpr LibraryArgument kInitTempArgs[] = {
    {K::Variable, "variable"}, {K::Constant, "precision"}, {K::Constant, "erase"}};
// The matrix is sorted in place. The index operand is followed by the order and direction codes.
constexpr LibraryArgument kQuickSortArgs[] = {{K::Variable, "matrix"},
                                              {K::Operand, "index"},
                                              {K::Constant, "order"},
                                              {K::Constant, "direction"}};
// The operand first and the result pushed last, unlike the unary layout.
constexpr LibraryArgument kNotArgs[] = {{K::Operand, "value"}, {K::Result, "res"}};
// A single operand; nothing is written back.
constexpr LibraryArgument kShowMessageArgs[] = {{K::Operand, "message"}};
// Six arguments. The ok result is pushed first and the coefficients object last. The final cost
// and the coefficients are named objects the routine fills.
constexpr LibraryArgument kSimplexArgs[] = {{K::Result, "ok"},           {K::Operand, "objective"},
                                            {K::Operand, "constraints"}, {K::Constant, "sense"},
                                            {K::Variable, "finalCost"},  {K::Variable, "coefficients"}};
// The result, the two grids, then the no-data value.
constexpr LibraryArgument kGridArgs[] = {
    {K::Result, "res"}, {K::Operand, "a"}, {K::Operand, "b"}, {K::Operand, "noData"}};
// The two target objects are written in place. The x and y operands and the flow-direction object
// follow them.
constexpr LibraryArgument kWhereToArgs[] = {{K::Variable, "targetX"}, {K::Variable, "targetY"},
                                            {K::Operand, "x"},        {K::Operand, "y"},
                                            {K::Variable, "flowDirections"}};
// The matrix is rebuilt in place from the width and height operands.
constexpr LibraryArgument kIdentityArgs[] = {
    {K::Variable, "matrix"}, {K::Operand, "width"}, {K::Operand, "height"}};
// The precision is a keyword code, and the default is an ordinary operand.
constexpr LibraryArgument kInitMatrixArgs[] = {
    {K::Variable, "matrix"}, {K::Constant, "precision"}, {K::Operand, "default"}};

using E = LibraryEntry;

// Indexed by slot: the order is the contract with the loader and the library.
constexpr std::array<LibraryEntryInfo, kLibraryEntryCount> kTable = {{
    {E::Assign, "Assign", " mov eax, @Assign(src,res)", kAssignArgs},
    {E::Add, "Add", " mov eax, @Add(a,b,res)", kBinaryArgs},
    {E::Sub, "Sub", " mov eax, @Sub(a,b,res)", kBinaryArgs},
    {E::Mult, "Mult", " mov eax, @Mult(a,b,res)", kBinaryArgs},
    {E::Div, "Div", " mov eax, @Div(a,b,res)", kBinaryArgs},
    {E::LT, "LT", " mov eax, @LT(a,b,res)", kBinaryArgs},
    {E::GT, "GT", " mov eax, @GT(a,b,res)", kBinaryArgs},
    {E::GE, "GE", " mov eax, @GE(a,b,res)", kBinaryArgs},
    {E::LE, "LE", " mov eax, @LE(a,b,res)", kBinaryArgs},
    {E::NE, "NE", " mov eax, @NE(a,b,res)", kBinaryArgs},
    {E::EQ, "EQ", " mov eax, @EQ(a,b,res)", kBinaryArgs},
    {E::And, "And", " mov eax, @And(a,b,res)", kBinaryArgs},
    {E::Or, "Or", " mov eax, @Or(a,b,res)", kBinaryArgs},
    {E::Test, "Test", " mov eax, @Test(num)", kTestArgs},
    {E::ArrayIndex, "ArrayIndex", " mov eax, @ArrayIndex(num,mat,x,save)", kArrayIndexArgs},
    {E::Array2Index, "Array2Index", " mov eax, @Array2Index(num,mat,x,y,save)", kArray2IndexArgs},
    {E::CreateMatrix, "CreateMatrix", " mov eax, @CreateMatrix(res,width,height,precision)",
     kCreateMatrixArgs},
    {E::ByteType, "ByteType", " mov eax, @Byte(res, num)", kUnaryArgs},
    {E::IntegerType, "IntegerType", " mov eax, @Integer(num)", kUnaryArgs},
    {E::SingleType, "SingleType", " mov eax, @Single(num)", kUnaryArgs},
    {E::DoubleType, "DoubleType", " mov eax, @Double(num)", kUnaryArgs},
    {E::Increment, "Increment", " mov eax, @Increment(num)", kStepArgs},
    {E::Decrement, "Decrement", " mov eax, @Decrement(num)", kStepArgs},
    {E::CurrentHour, "CurrentHour", " mov eax, @CurrentHour()", kResultArgs},
    {E::CurrentDay, "CurrentDay", " mov eax, @CurrentDay()", kResultArgs},
    {E::CurrentWeek, "CurrentWeek", " mov eax, @CurrentWeek()", kResultArgs},
    {E::CurrentFortnight, "CurrentFortnight", " mov eax, @CurrentFortnight()", kResultArgs},
    {E::CurrentMonth, "CurrentMonth", " mov eax, @CurrentMonth()", kResultArgs},
    {E::CurrentYear, "CurrentYear", " mov eax, @CurrentYear()", kResultArgs},
    {E::MatrixWidth, "MatrixWidth", " mov eax, @MatrixWidth(res,matrix)", kUnaryArgs},
    {E::MatrixHeight, "MatrixHeight", " mov eax, @MatrixHeight(res,matrix)", kUnaryArgs},
    {E::NaturalLog, "NaturalLog", " mov eax, @NaturalLog(res,num)", kUnaryArgs},
    {E::Log10, "Log10", " mov eax, @Log10(res,num)", kUnaryArgs},
    {E::Exp, "Exp", " mov eax, @Exp(src)", kUnaryArgs},
    {E::Sqrt, "Sqrt", " mov eax, @Sqrt(src)", kUnaryArgs},
    {E::Power, "Power", " mov eax, @Power(src, exp)", kTwoOperandArgs},
    {E::Sin, "Sin", " mov eax, @Sin(src)", kUnaryArgs},
    {E::Cos, "Cos", " mov eax, @Cos(src)", kUnaryArgs},
    {E::Tan, "Tan", " mov eax, @Tan(src)", kUnaryArgs},
    {E::ArcSin, "ArcSin", " mov eax, @ArcSin(src)", kUnaryArgs},
    {E::ArcCos, "ArcCos", " mov eax, @ArcCos(src)", kUnaryArgs},
    {E::ArcTan, "ArcTan", " mov eax, @ArcTan(src)", kUnaryArgs},
    {E::Pi, "Pi", " mov eax, @Pi(src)", kResultArgs},
    {E::TimeStepLength, "TimeStepLength", " mov eax, @TimeStepLength()", kResultArgs},
    {E::Rand, "Rand", " mov eax, @Rand(src)", kUnaryArgs},
    {E::Odd, "Odd", " mov eax, @Odd(src)", kUnaryArgs},
    {E::Even, "Even", " mov eax, @Even(src)", kUnaryArgs},
    {E::Min, "Min", " mov eax, @Min(num1, num2)", kTwoOperandArgs},
    {E::Max, "Max", " mov eax, @Max(num1, num2)", kTwoOperandArgs},
    {E::Mod, "Mod", " mov eax, @Mod(src, num)", kTwoOperandArgs},
    {E::Dividend, "Dividend", " mov eax, @Dividend(src, num)", kTwoOperandArgs},
    {E::LineNumber, "LineNumber", " mov eax, @LineNumber", {}, true},
    {E::InitTemp, "InitTemp", " mov eax, @InitTemporal(src,precision)", kInitTempArgs},
    {E::RefreshScreen, "RefreshScreen", " mov eax, @RefreshScreen()", {}},
    {E::QuickSort, "QuickSort", " mov eax, @QuickSort(dest, rowcol, updown, direction)", kQuickSortArgs},
    {E::Not, "Not", " mov eax, @Not(num1)", kNotArgs},
    {E::ShowMessage, "ShowMessage", " mov eax, @ShowMessage(num1)", kShowMessageArgs},
    {E::SimplexLP, "SimplexLP",
     " mov eax, @SimplexLP(objfn, constraints, max/min, finalcost, coeffs, ok)", kSimplexArgs},
    {E::GridSum, "GridSum", " mov eax, @GridSum(mat1, mat2, nodata)", kGridArgs},
    {E::GridDiff, "GridDiff", " mov eax, @GridDiff(mat1, mat2, nodata)", kGridArgs},
    {E::GridProd, "GridProd", " mov eax, @GridProd(mat1, mat2, nodata)", kGridArgs},
    {E::GridDiv, "GridDiv", " mov eax, @GridDiv(mat1, mat2, nodata)", kGridArgs},
    {E::Transpose, "Transpose", " mov eax, @Transpose(src)", kUnaryArgs},
    {E::SliceRow, "SliceRow", " mov eax, @SliceRow(src, Row)", kTwoOperandArgs},
    {E::SliceCol, "SliceCol", " mov eax, @SliceCol(src, Column)", kTwoOperandArgs},
    {E::WhereTo, "WhereTo", " mov eax, @WhereTo(targetx, targety, x_in, y_in, FlowDir)", kWhereToArgs},
    {E::NumberOfDaysInMonth, "NumberOfDaysInMonth", " mov eax, @NumberOfDaysInMonth(month, year)",
     kTwoOperandArgs},
    {E::NumberOfDaysInYear, "NumberOfDaysInYear", " mov eax, @NumberOfDaysInYear(year)", kUnaryArgs},
    {E::DayOfMonth, "DayOfMonth", " mov eax, @DayOfMonth()", kResultArgs},
    {E::Round, "Round", " mov eax, @Round(src)", kUnaryArgs},
    {E::Trunc, "Trunc", " mov eax, @Trunc(src)", kUnaryArgs},
    {E::Identity, "Identity", " mov eax, @Identity(src, width, height)", kIdentityArgs},
    {E::InitialiseMatrix, "InitialiseMatrix", " mov eax, @InitMatrix(src, precision, default)",
     kInitMatrixArgs},
    {E::MatrixInverse, "MatrixInverse", " mov eax, @MatrixInverse(src)", kUnaryArgs},
    {E::Abs, "Abs", " mov eax, @Abs(src)", kUnaryArgs},
    {E::Median, "Median", " mov eax, @Median(src)", kUnaryArgs},
    {E::Mean, "Mean", " mov eax, @Mean(src)", kUnaryArgs},
    {E::ZeroMedian, "ZeroMedian", " mov eax, @ZeroMedian(src, threshold)", kTwoOperandArgs},
    {E::ZeroMean, "ZeroMean", " mov eax, @ZeroMean(src, threshold)", kTwoOperandArgs},
    {E::ZeroValues, "ZeroValues", " mov eax, @ZeroValues(src, threshold)", kTwoOperandArgs},
}};

// Each row's entry must map to its own index. A missing row is value-initialised as Assign (slot
// 0) and also fails at its index. A row too many does not compile at all.
constexpr bool tableIsInSlotOrder() {
    for (int slot = 0; slot < kLibraryEntryCount; ++slot) {
        if (LibrarySlotIndex(kTable[static_cast<std::size_t>(slot)].entry) != slot) return false;
    }
    return true;
}
// The check runs at compile time, so a misordered table stops the build.
static_assert(tableIsInSlotOrder(), "library table rows must be listed in slot order");

}  // namespace

// A reference to the one namespace-scope table, valid for the whole run.
const std::array<LibraryEntryInfo, kLibraryEntryCount>& LibraryTable() { return kTable; }

// Direct indexing by the entry's numeric value; this is correct only because of the slot-order
// check above.
const LibraryEntryInfo& LibraryInfo(LibraryEntry entry) {
    return kTable[static_cast<std::size_t>(LibrarySlotIndex(entry))];
}

// For example, Add gives "##fnAdd".
std::string LibrarySymbolName(LibraryEntry entry) {
    return "##fn" + std::string(LibraryInfo(entry).name);
}

// A linear, case-sensitive scan of the 80 rows that returns the first exact match. "Add" is found,
// but "##fnAdd" is not.
std::optional<LibraryEntry> FindLibraryEntry(std::string_view name) {
    const auto found = std::find_if(kTable.begin(), kTable.end(),
                                    [name](const LibraryEntryInfo& info) { return info.name == name; });
    if (found == kTable.end()) return std::nullopt;
    return found->entry;
}

}  // namespace dorirav
