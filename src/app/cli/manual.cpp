/*
 * Renders the command table in two forms: a plain usage text wrapped at 100 columns, and a troff
 * manual page. Both walk the commands in table order and then the shared notes, so the two texts
 * stay in step. The manual page passes every piece of text through Troff, so that troff prints it
 * literally.
 */
#include "app/cli/manual.h"

#include <string>
#include <string_view>

#include "dorirav_build_info.h"

namespace dorirav::cli {

namespace {

// The synopsis line is shared by the usage text and the manual page's SYNOPSIS section.
constexpr std::string_view kSynopsis = "COMMAND [ARGUMENTS] [--yes]";

// What both texts say after the commands, one paragraph each.
constexpr std::string_view kNotes[] = {
    "Objects are named by their path of names below the global object (Reach/Gauge) or by #ID.",
    "--yes answers every question positively. Passwords come from DORIRAV_PASSWORD (and DORIRAV_NEW_PASSWORD "
    "for save-as --encrypt) or are asked on the terminal.",
    "dorirav --version prints the version.",
};

// Breaks text into lines of at most `width` characters after `indent`.
void WriteWrapped(std::ostream& out, std::string_view text, std::string_view indent, std::size_t width) {
    // The text is split on single spaces only, and each line, including the first, starts with
    // `indent`, whose width counts toward `width`. A break comes before a word only when the line
    // already holds one, so an over-long word sits alone on its line, unbroken. For example, with
    // an indent of 6, the first word "run" leaves the column at 9, and the next word of length n
    // joins that line only if 10 + n is at most 100. Two spaces in a row give an empty word,
    // printed as an extra space.
    std::size_t column = 0;
    while (!text.empty()) {
        const std::size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (column > 0 && column + 1 + word.size() > width) {
            out << '\n';
            column = 0;
        }
        out << (column == 0 ? indent : std::string_view(" ")) << word;
        column += (column == 0 ? indent.size() : 1) + word.size();
    }
    out << '\n';
}

// Text as troff reads it literally: backslashes and hyphens escaped, and a
// line never starting with a control character.
std::string Troff(std::string_view text) {
    std::string escaped;
    // A leading '.' or apostrophe would make troff read the line as a request; "\&" is a
    // zero-width character that stops this. Only the very start of the text is checked.
    if (!text.empty() && (text.front() == '.' || text.front() == '\'')) escaped += "\\&";
    for (const char c : text) {
        // "\e" prints a literal backslash, and "\-" makes troff print a minus sign instead of a
        // hyphen, so that option names come out as typed.
        if (c == '\\') escaped += "\\e";
        else if (c == '-') escaped += "\\-";
        else escaped += c;
    }
    return escaped;
}

}  // namespace

void PrintUsage(std::ostream& out, std::span<const Command> commands) {
    out << "Usage: dorirav " << kSynopsis << "\n\nCommands:\n";
    for (const Command& command : commands) {
        out << "  " << command.usage << '\n';
        WriteWrapped(out, command.summary, "      ", 100);
    }
    for (const std::string_view note : kNotes) {
        out << '\n';
        WriteWrapped(out, note, "", 100);
    }
}

void PrintManualPage(std::ostream& out, std::span<const Command> commands) {
    // The .TH header leaves its date field empty and puts the version in the footer.
    out << ".TH DORIRAV 1 \"\" \"dorirav " << installed::kVersion << "\" \"User Commands\"\n"
        << ".SH NAME\ndorirav \\- work on DORIRavevid projects without the window\n"
        << ".SH SYNOPSIS\n.B dorirav\n" << Troff(kSynopsis) << '\n'
        << ".SH DESCRIPTION\n"
        << "dorirav creates, imports, exports, compiles and runs DORIRavevid projects (\\fI.zud\\fR files) "
           "and their values, for scripts and batch work.\n"
        << ".SH COMMANDS\n";
    for (const Command& command : commands) {
        // .TP makes a tagged paragraph: the usage line, in bold, is the tag, and the summary is
        // indented below it.
        out << ".TP\n.B " << Troff(command.usage) << '\n' << Troff(command.summary) << '\n';
    }
    out << ".SH NOTES\n";
    for (const std::string_view note : kNotes) out << ".PP\n" << Troff(note) << '\n';
    out << ".SH EXIT STATUS\n0 on success, 1 when a command fails, 2 for a usage error.\n"
        << ".SH SEE ALSO\nThe user guide, user\\-guide.html in share/doc/dorirav of the installation.\n";
}

}  // namespace dorirav::cli
