#pragma once
// Compiles model text through the scanner, parser and code generator, and
// renders listings compactly for the code generation tests.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/codegen.h"
#include "compiler/compile_messages.h"
#include "compiler/parser.h"
#include "compiler/scanner.h"
#include "compiler/symbol_table.h"

namespace dorirav::testing {

struct CompiledModel {
    CompiledModel() { messages.SetPositionSource(&scanner); }

    // The compile messages without their "Error at line n: " prefix.
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const CompileMessage& message : messages.Messages()) {
            texts.push_back(message.text.substr(message.text.find(": ") + 2));
        }
        return texts;
    }

    const Listing& listing() const { return generator.GetListing(); }

    CompileMessages messages;
    SymbolTable symbols{messages};
    Scanner scanner{symbols, messages};
    CodeGenerator generator{symbols, messages};
    int parseResult = 0;
};

inline std::unique_ptr<CompiledModel> Compile(const std::string& source) {
    auto model = std::make_unique<CompiledModel>();
    std::vector<std::string> lines;
    std::istringstream stream(source);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    model->symbols.Initialise();
    model->scanner.Reset(lines);
    model->parseResult = ParseModel(model->scanner, model->symbols, model->messages, model->generator);
    return model;
}

// The name a data slot's operand is shown by: the variable's name, T<n> for a
// temporary, #<value> for a constant.
inline std::string SlotName(const CompiledModel& model, std::int32_t address) {
    const auto slots = model.symbols.DataSlotSymbols();
    const auto index = static_cast<std::size_t>(address / 4);
    if (address % 4 != 0 || index >= slots.size()) return "?" + std::to_string(address);
    const SymbolEntry& symbol = *slots[index];
    if (symbol.name.starts_with("##TEMP")) return "T" + symbol.name.substr(6);
    if (symbol.name.starts_with("##CONST")) {
        char value[32];
        std::snprintf(value, sizeof value, "#%g", symbol.constantValue);
        return value;
    }
    return symbol.name;
}

// The listing lines, condensed: a line record reads "line n", a library call
// "@Name" ("@Name!" when marked not to be optimised), a data-slot operand
// "[name]"; labels, jumps and everything else stay as written, without the
// leading blank.
inline std::vector<std::string> Condensed(const CompiledModel& model, std::size_t first = 0,
                                          std::size_t last = std::string::npos) {
    const auto& text = model.listing().TextLines();
    last = std::min(last, text.size());
    std::vector<std::string> lines;
    for (std::size_t index = first; index < last; ++index) {
        std::string line = text[index];
        std::string label;
        while (line.size() > 1 && line[0] == 'L' && std::isdigit(static_cast<unsigned char>(line[1]))) {
            const std::size_t colon = line.find(':');
            label += line.substr(0, colon + 1);
            line.erase(0, colon + 1);
        }
        const std::string next = index + 1 < last ? text[index + 1] : "";
        if (line == " mov eax, @LineNumber" && next.starts_with(" mov [eax], ")) {
            line = "line " + next.substr(12);
            ++index;
        } else if (line.starts_with(" mov eax, @") && next.starts_with(" call eax")) {
            line = "@" + line.substr(11, line.find('(') == std::string::npos ? std::string::npos : line.find('(') - 11);
            if (next.ends_with(" - no optimisation")) line += "!";
            ++index;
        } else {
            for (std::size_t at; (at = line.find("[edi+")) != std::string::npos;) {
                const std::size_t close = line.find(']', at);
                const std::int32_t address = std::stoi(line.substr(at + 5, close - at - 5));
                line.replace(at, close - at + 1, "[" + SlotName(model, address) + "]");
            }
            if (line.ends_with(' ')) line.pop_back();
            if (line.starts_with(' ')) line.erase(0, 1);
            if (const std::size_t comma = line.find("] , eax"); comma != std::string::npos) line.erase(comma + 1, 1);
        }
        lines.push_back(label + (label.empty() || line.starts_with(' ') ? "" : " ") + line);
    }
    return lines;
}

// The condensed lines of a function's body: from after "name: push ebp" and
// " mov ebp, esp" up to its exit code (labels on the exit line are kept as a
// line of their own).
inline std::vector<std::string> BodyOf(const CompiledModel& model, const std::string& function) {
    const auto& text = model.listing().TextLines();
    std::size_t first = 0;
    while (first < text.size() && text[first] != function + ": push ebp") ++first;
    first += 2;
    std::size_t last = first;
    while (last < text.size() && !text[last].ends_with(" mov esp, ebp")) ++last;
    std::vector<std::string> lines = Condensed(model, first, last);
    if (last < text.size() && text[last] != " mov esp, ebp") {
        lines.push_back(text[last].substr(0, text[last].size() - std::string(" mov esp, ebp").size()));
    }
    return lines;
}

}  // namespace dorirav::testing
