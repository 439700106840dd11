// Checks generated code against an independent disassembler: every byte line
// must decode as exactly one instruction, and that instruction must be the
// one its listing text names.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "codegen_test_support.h"
#include "compiler/optimiser.h"
#include "listing_test_checks.h"

namespace dorirav {
namespace {

// Where objdump placed the instruction, how many bytes it took, and its text as Normalised renders
// it.
struct Decoded {
    std::int32_t offset;
    std::size_t size;
    std::string instruction;  // normalised
};

// A non-zero status from the shell, as when objdump cannot be run, makes the test skip rather than
// fail.
bool ObjdumpAvailable() { return std::system("objdump --version > /dev/null 2>&1") == 0; }

// "mnemonic operands" with the operands' blanks and size prefixes removed and
// every number in decimal.
std::string Normalised(const std::string& mnemonic, std::string operands) {
    // "DWORD PTR [edi+0x140]" becomes "[edi+320]". When the operands end up empty, the mnemonic
    // stands alone, as for ret.
    for (std::size_t at; (at = operands.find("DWORD PTR")) != std::string::npos;) operands.erase(at, 9);
    std::erase_if(operands, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    static const std::regex hex("0x([0-9a-f]+)");
    std::string decimal;
    auto from = operands.cbegin();
    for (std::sregex_iterator match(operands.begin(), operands.end(), hex), end; match != end; ++match) {
        decimal.append(from, (*match)[0].first);
        // Each hex literal is rewritten in decimal, and the text between matches is copied
        // unchanged.
        decimal += std::to_string(std::stoll((*match)[1].str(), nullptr, 16));
        from = (*match)[0].second;
    }
    decimal.append(from, operands.cend());
    return decimal.empty() ? mnemonic : mnemonic + " " + decimal;
}

std::vector<Decoded> Disassemble(const std::vector<std::uint8_t>& code) {
    // mkstemp fills in the X's with a unique suffix and creates the file. The bytes are written
    // raw with no header, so objdump is told the input is plain binary for i386.
    char path[] = "/tmp/dorirav_code_XXXXXX";
    const int descriptor = mkstemp(path);
    EXPECT_GE(descriptor, 0);
    if (descriptor < 0) return {};
    EXPECT_EQ(write(descriptor, code.data(), code.size()), static_cast<ssize_t>(code.size()));
    close(descriptor);
    const std::string command = std::string("objdump -D -b binary -m i386 -M intel ") + path;
    std::vector<Decoded> decoded;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        // Captures offset, hex bytes, mnemonic and operands from each decoded line. Header and
        // section lines fail the match and are skipped.
        static const std::regex line(R"(^\s*([0-9a-f]+):\t([0-9a-f ]+?)\s*\t(\S+)\s*(.*)$)");
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            std::string text(buffer);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            std::smatch match;
            if (!std::regex_match(text, match, line)) continue;
            // Each byte takes two digits and a blank, except the last, so "89 e5" with 5
            // characters gives (5 + 1) / 3 = 2.
            const std::size_t size = (match[2].str().size() + 1) / 3;
            decoded.push_back({static_cast<std::int32_t>(std::stol(match[1].str(), nullptr, 16)), size,
                               Normalised(match[3].str(), match[4].str())});
        }
        pclose(pipe);
    }
    std::remove(path);
    return decoded;
}

// What a listing text line says the instruction is, in the normalised form.
std::string Named(std::string text, const std::map<int, std::int32_t>& labels) {
    text = std::string(testing::StripLabels(text));
    // Drops the function name from "Main: push ebp"; other instruction lines start with a blank.
    if (!text.starts_with(' ')) text.erase(0, text.find(':') + 1);  // a function's name
    if (const std::size_t mark = text.find(" - no optimisation"); mark != std::string::npos) text.erase(mark);
    text.erase(0, text.find_first_not_of(' '));
    const std::size_t blank = text.find(' ');
    const std::string mnemonic = text.substr(0, blank);
    std::string operands = blank == std::string::npos ? "" : text.substr(blank + 1);
    if (mnemonic == "jz" || mnemonic == "jmp") {
        if (operands.starts_with("L")) {
            const auto label = labels.find(std::stoi(operands.substr(1)));
            // objdump names 0F 84 je. The target is the label's offset, or -1 for a label never
            // placed, which no decoded address can match.
            return (mnemonic == "jz" ? "je " : "jmp ") + std::to_string(label == labels.end() ? -1 : label->second);
        }
    }
    if (mnemonic == "call" && operands != "eax") {
        // " call f [12]" becomes "call 12", the number inside the last brackets.
        return "call " + operands.substr(operands.rfind('[') + 1, operands.size() - operands.rfind('[') - 2);
    }
    if (operands.starts_with("eax, @")) {
        // A library load is known by its exact listing text and compares as a load from edi plus
        // the entry's address.
        for (const LibraryEntryInfo& info : LibraryTable()) {
            if (info.listingText == " " + text) return "mov eax,[edi+" + std::to_string(LibraryAddress(info.entry)) + "]";
        }
        return "unknown library text " + text;
    }
    // A "push 03h" constant is two hex digits and an h.
    if (mnemonic == "push" && operands.size() == 3 && operands.back() == 'h') {
        return "push " + std::to_string(std::stoi(operands.substr(0, 2), nullptr, 16));
    }
    return Normalised(mnemonic, operands);
}

::testing::AssertionResult DecodesAsListed(const Listing& listing) {
    std::vector<std::uint8_t> code;
    std::map<int, std::int32_t> labels;
    // Only lines with text are read, so the trailing open byte line adds no bytes.
    for (std::size_t line = 0; line < listing.TextLines().size(); ++line) {
        std::vector<int> placed;
        testing::StripLabels(listing.TextLines()[line], &placed);
        for (const int label : placed) labels[label] = *ByteLineOffset(listing.ByteLines()[line]);
        const std::vector<std::uint8_t> bytes = ByteLineBytes(listing.ByteLines()[line]);
        code.insert(code.end(), bytes.begin(), bytes.end());
    }
    const std::vector<Decoded> decoded = Disassemble(code);
    // Unequal counts mean some line's bytes decoded as more or fewer than one instruction.
    if (decoded.size() != listing.TextLines().size()) {
        return ::testing::AssertionFailure() << decoded.size() << " instructions decoded from "
                                             << listing.TextLines().size() << " lines";
    }
    for (std::size_t line = 0; line < decoded.size(); ++line) {
        const std::string& byteLine = listing.ByteLines()[line];
        const std::string named = Named(listing.TextLines()[line], labels);
        // Offset, size and meaning must all agree, so a correct instruction at a shifted offset
        // still fails.
        if (decoded[line].offset != ByteLineOffset(byteLine) || decoded[line].size != ByteLineSize(byteLine) ||
            decoded[line].instruction != named) {
            return ::testing::AssertionFailure() << "'" << byteLine << "' decodes as '" << decoded[line].instruction
                                                 << "', listed as '" << listing.TextLines()[line] << "' ("
                                                 << named << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

std::string LongModel() {
    // The loop's jumps reach further than 16 bits.
    std::string text = "function f(p) {\nreturn p;\n}\nfunction Main() {\nwhile (x < 5) {\n";
    for (int statement = 0; statement < 1000; ++statement) text += "x = x + 1;\n";
    return text + "}\nreturn f(x);\n}";
}

TEST(Objdump, EveryByteLineIsTheInstructionItsTextNames) {
    if (!ObjdumpAvailable()) GTEST_SKIP() << "objdump is not installed";
    const std::string models[] = {
        "function Main() {\n x = y;\n return x;\n}",
        "function f(p, &q) {\nreturn p + q;\n}\nfunction Main() {\nx = f(y, x);\nreturn x;\n}",
        "function g(a, b) {\nif (a < b) return a; else return -b;\n}\n"
        "function Main() {\n"
        "for (i = 0; i < 10; i++) { s = s + g(i, 2); m[i, 1] = !m[1, i]; }\n"
        "while (s > 100) s--;\n"
        "switch (k) {\ncase 1: y = sin(s) * power(s, 2);\ncase -1: y = GridSum(m, m, 0);\ndefault: y = pi;\n}\n"
        "CreateMatrix(m, 3, 3, DOUBLE, ERASE);\nQuickSort(m, 1, ASCENDING, COL);\nRefreshScreen\n"
        "z = SimplexLP(m, m, MAXIMISE, c, d);\nreturn g(s++, y);\n}",
        LongModel(),
    };
    // Each model is checked as generated and again after OptimiseListing has worked on the
    // generator's listing. That covers both the generator's and the optimiser's aiming of jumps
    // and calls.
    for (const std::string& source : models) {
        const auto model = testing::Compile(source);
        ASSERT_TRUE(model->messages.Empty()) << model->messages.Messages().front().text;
        EXPECT_TRUE(DecodesAsListed(model->listing())) << source.substr(0, 60);
        OptimiseListing(model->generator.GetListing(), model->generator.Labels());
        EXPECT_TRUE(DecodesAsListed(model->listing())) << "optimised: " << source.substr(0, 60);
    }
}

}  // namespace
}  // namespace dorirav
