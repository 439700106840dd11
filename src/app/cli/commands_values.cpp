// Loading a value from a delimited text file into an object's data, with
// the same reader as the window's import wizard.
#include <iostream>

#include "app/cli/cli.h"
#include "app/cli/commands.h"
#include "app/cli/options.h"
#include "model/calendar.h"
#include "model/value.h"
#include "project/value_import.h"

namespace dorirav::cli {
namespace {

// A separator by name or as the character itself.
ImportSeparator SeparatorOption(const Arguments& arguments) {
    // A one-character text is first matched against the separator characters themselves, so ";"
    // works as well as "semicolon". A single character that is no separator, such as "x", falls
    // through to ChoiceOption, which refuses it.
    if (const std::string* text = arguments.Option("--separator"); text != nullptr && text->size() == 1) {
        for (ImportSeparator separator : {ImportSeparator::Comma, ImportSeparator::Tab, ImportSeparator::Semicolon,
                                          ImportSeparator::Space})
            if (SeparatorChar(separator) == (*text)[0]) return separator;
    }
    // The chosen index is cast straight to ImportSeparator, so index i becomes the i-th enumerator
    // value and this name list has to keep the enumerators' order. With no option the index is 0,
    // the first name.
    return static_cast<ImportSeparator>(
        ChoiceOption(arguments, "--separator", {"comma", "tab", "semicolon", "space"}, 0));
}

ImportOptions ReadImportOptions(const Arguments& arguments) {
    ImportOptions options;
    options.separator = SeparatorOption(arguments);
    // Both positions default to 1 and refuse anything below 1; for example "--start-col 0" is a
    // UsageError.
    options.startRow = NumberOption(arguments, "--start-row", 1, 1);
    options.startColumn = NumberOption(arguments, "--start-col", 1, 1);
    options.transpose = arguments.Flag("--transpose");
    options.onlyOneRow = arguments.Flag("--only-one-row");
    options.onlyOneColumn = arguments.Flag("--only-one-col");
    // The index of the precision name is cast to ValuePrecType in the same way, so the names have
    // to follow that enumeration's order; VP_DOUBLE is the default when the option is absent.
    options.precision = static_cast<ValuePrecType>(
        ChoiceOption(arguments, "--precision", {"byte", "integer", "single", "double"}, VP_DOUBLE));
    return options;
}

}  // namespace

int CommandImportValues(const Words& words) {
    const Arguments arguments = ParseArguments(
        words, {"--separator", "--start-row", "--start-col", "--temporal", "--start", "--precision"},
        {"--transpose", "--only-one-row", "--only-one-col", "--yes"});
    const std::string& path = arguments.At(0, "PROJECT.zud");
    const std::string& objectPath = arguments.At(1, "OBJECT");
    const std::string& templateName = arguments.At(2, "TEMPLATE");
    const std::string& fileName = arguments.At(3, "FILE");
    const ImportOptions options = ReadImportOptions(arguments);
    // --temporal is read twice: whether it is present decides if the value becomes temporal, and
    // its choice gives the step length. The step length falls back to index 1 (daily) when the
    // option is absent, and is computed even then.
    const bool temporal = arguments.Option("--temporal") != nullptr;
    const double stepLength =
        StepLengthOfKind(ChoiceOption(arguments, "--temporal", {"hourly", "daily", "monthly", "yearly"}, 1));
    const std::optional<double> start = DateOption(arguments, "--start");
    // Either option alone is a UsageError, and it is raised before the project is opened or the
    // file is read.
    if (temporal != start.has_value()) throw UsageError("--temporal and --start go together");

    Session session(arguments.Flag("--yes"));
    session.Open(path);
    TOMEDObject& object = session.Object(objectPath);
    TOMEDataInst& data = session.Data(object, templateName);
    // Data without a value is refused before the file is read, so nothing is parsed for it.
    if (data.Value == nullptr) throw CommandError("the data has no value");

    std::string error;
    const std::optional<std::vector<std::string>> lines = ReadImportLines(fileName, error);
    if (!lines) throw CommandError(error);
    const ImportResult result = ParseImportedValue(*lines, options);
    if (!result.value) throw CommandError(fileName + ": " + result.error);
    TOMEValue& value = *result.value;
    if (temporal) {
        // Only a one-row value can become temporal; its span is built from the step length, the
        // start date and the value's width.
        if (value.Height() != 1) throw CommandError("only a value of one row can be made temporal");
        ApplyImportSpan(value, true, stepLength, ImportSpanOf(stepLength, *start, value.Width()));
    }

    // When the store fails, the exception leaves before Save, so the project file stays unchanged.
    if (!StoreImportedValue(session.Manager(), data, value)) throw CommandError("the value is too large");
    session.Save();
    std::cout << "Imported a " << value.Width() << " x " << value.Height() << ' ' << value.PrecisionName()
              << (value.IsTemporal() ? " temporal" : "") << " matrix into " << data.Value->LocationText() << '\n';
    return kSuccess;
}

}  // namespace dorirav::cli
