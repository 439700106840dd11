#pragma once
// The items that describe a class of domain objects: the class itself, its
// models with their compiled form and symbol table, its data templates and
// the symbols that bind a model's names to templates.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/abstract_object.h"
#include "model/item_list.h"

namespace dorirav {

class TfrmModelFormulaView;

// Ids of the predefined classes; ids above 9999 are reserved for them.
inline constexpr std::int32_t DelayClassID = 10000;
inline constexpr std::int32_t GlobalClassID = 10001;

class TOMEClass final : public TOMEAbstractObject {
public:
    TOMEClass();
    ~TOMEClass() override;

    int IndexOf() const override;
    std::uint8_t LoadFromStream(TTaggedReader& reader) override;
    std::uint8_t SaveToStream(TTaggedWriter& writer) const override;
    void UpdatePointers() override;

    void SetDescription(const std::string& value);
    // The bytes of a Windows bitmap file; empty for no icon.
    void SetIcon(const std::string& bitmapFile);
    void SetName(const std::string& value);

    bool IsPredefined() const { return ClassID > 9999; }
    bool HasIcon() const { return !Icon.empty(); }
    // Name, with " (" + ClassID + ")" when codes are shown.
    std::string ClassName() const;

    std::string Description;
    std::string Icon;
    std::string Name;
    std::int32_t ClassID = -1;
    TOMEDataTempList DataTemplates;
    TOMEModelList Models;
};

// One entry of a compiled model's symbol table.
class TOMEParseSymbol {
public:
    static constexpr std::uint8_t LoadErrorCode = 11;

    std::uint8_t LoadFromStream(TTaggedReader& reader);
    std::uint8_t SaveToStream(TTaggedWriter& writer) const;

    std::uint16_t Flags = 0;
    std::string Name;
    double Num = 0.0;
    std::int32_t NumType = 0;
};

// A compiled model's symbol table; owns its entries. Stored in full form
// only.
class TOMEParseSymbolList {
public:
    static constexpr std::uint8_t LoadErrorCode = 11;

    int Count() const { return static_cast<int>(items_.size()); }
    TOMEParseSymbol* ItemAt(int index) const;
    void Add(std::unique_ptr<TOMEParseSymbol> symbol) { items_.push_back(std::move(symbol)); }
    void Clear() { items_.clear(); }

    // The index form is refused ("Cannot load TOMEParseSymbolList without
    // data." / "Cannot save TParseSymbolsList without data.") with code 11.
    std::uint8_t LoadFromStream(TTaggedReader& reader, bool full);
    std::uint8_t SaveToStream(TTaggedWriter& writer, bool full) const;

private:
    std::vector<std::unique_ptr<TOMEParseSymbol>> items_;
};

// What the compiler leaves on a model after a compile, for the formula view;
// never stored.
struct TModelCompileState {
    std::vector<int> ErrorLines;
    std::vector<int> ErrorColumns;
    std::vector<std::string> ErrorTexts;

    void Clear();
};

// The formula a new model starts with.
extern const char* const DefaultModelFormula;

class TOMEModel final : public TOMEAbstractObject {
public:
    TOMEModel();
    ~TOMEModel() override;

    int IndexOf() const override;
    std::uint8_t LoadFromStream(TTaggedReader& reader) override;
    std::uint8_t SaveToStream(TTaggedWriter& writer) const override;
    void UpdatePointers() override;

    void SetCompiledCode(const std::string& value);
    void SetDescription(const std::string& value);
    void SetFinalisationEntry(std::int32_t value);
    // A different formula also empties CompiledCode.
    void SetFormula(const std::string& value);
    void SetInitialisationEntry(std::int32_t value);
    void SetMainEntry(std::int32_t value);
    void SetName(const std::string& value);
    void SetOptimisation(bool value);
    void SetClass(TOMEClass* value);

    bool IsCompiled() const { return !CompiledCode.empty(); }
    // Changes with every change of the compiled form (code or entries) made
    // through the setters or by loading; never the same for two different
    // forms, even of two models, so that a decoded copy can be checked
    // against it cheaply.
    std::uint64_t CompiledRevision() const { return compiledRevision_; }

    // Change through SetCompiledCode, which gives the form a new revision.
    std::string CompiledCode;
    std::string Description;
    // The open formula view, if any (not stored, not owned).
    TfrmModelFormulaView* FormulaView = nullptr;
    std::int32_t FinalisationEntry = -1;
    std::string Formula;
    std::int32_t InitialisationEntry = -1;
    std::int32_t MainEntry = -1;
    std::string Name;
    bool Optimisation = true;
    TOMEClass* Class = nullptr;
    TModelCompileState CompileState;
    TOMESymbolList Symbols;
    TOMEParseSymbolList ParseSymbols;

private:
    void NewCompiledRevision();

    int pendingClass_ = kNoPendingIndex;
    std::uint64_t compiledRevision_ = 0;
};

// Data template kinds (DataType).
namespace datatype {
inline constexpr std::uint8_t Input = 0;
inline constexpr std::uint8_t Output = 1;
inline constexpr std::uint8_t InputOutput = 2;
inline constexpr std::uint8_t Local = 3;
}  // namespace datatype

// "Input", "Output", "Input/Output", "Local"; empty for anything else.
std::string DataTypeName(int dataType);
// The units table: 0 "Undefined", 1 "mm" ... 11 "ML"; empty for the rest.
std::string UnitText(int units);

class TOMEDataInst;

class TOMEDataTemp final : public TOMEAbstractObject {
public:
    TOMEDataTemp();
    ~TOMEDataTemp() override;

    int IndexOf() const override;
    std::uint8_t LoadFromStream(TTaggedReader& reader) override;
    std::uint8_t SaveToStream(TTaggedWriter& writer) const override;
    void UpdatePointers() override;

    void SetDataType(std::uint8_t value);
    void SetDefaultHeight(std::int32_t value);
    void SetPrecision(std::uint8_t value);
    void SetDefaultValueType(std::int32_t value);
    void SetDefaultWidth(std::int32_t value);
    void SetDescription(const std::string& value);
    void SetDisplayName(const std::string& value);
    // Also sets DisplayName when it is empty.
    void SetName(const std::string& value);
    void SetClass(TOMEClass* value);
    void SetUnits(std::int32_t value);

    bool AcceptsInput() const;
    bool ProducesOutput() const;
    // A new free-standing data instance of this template (no object yet).
    TOMEDataInst* CreateDataInst() const;
    // A new free-standing template with this one's properties.
    TOMEDataTemp* CloneTemplate() const;
    // The display colour from the project settings ("Colours" section).
    std::uint32_t TemplateColour() const;

    std::string DataTypeName() const;
    std::string UnitText() const;
    // DisplayName + " - " + data type name, + " (" + unit + ")" when Units > 0.
    std::string TemplateText() const;

    std::uint8_t DataType = datatype::InputOutput;
    std::int32_t DefaultHeight = 1;
    std::uint8_t Precision = 0;  // VP_BYTE
    std::int32_t DefaultValueType = 1;  // VF_SCALAR
    std::int32_t DefaultWidth = 1;
    std::string Description;
    std::string DisplayName;
    std::string Name;
    TOMEClass* Class = nullptr;
    std::int32_t Units = 0;

private:
    int pendingClass_ = kNoPendingIndex;
};

class TOMESymbol final : public TOMEAbstractObject {
public:
    TOMESymbol();
    ~TOMESymbol() override;

    int IndexOf() const override;
    std::uint8_t LoadFromStream(TTaggedReader& reader) override;
    std::uint8_t SaveToStream(TTaggedWriter& writer) const override;
    void UpdatePointers() override;

    void SetDataTemplate(TOMEDataTemp* value);
    void SetName(const std::string& value);
    void SetClass(TOMEClass* value);
    void SetModel(TOMEModel* value);
    void SetStatus(std::int32_t value);

    TOMEDataTemp* DataTemplate = nullptr;
    std::string Name;
    TOMEClass* Class = nullptr;
    TOMEModel* Model = nullptr;
    std::int32_t Status = 0;

private:
    int pendingClass_ = kNoPendingIndex;
    int pendingDataTemplate_ = kNoPendingIndex;
    int pendingModel_ = kNoPendingIndex;
};

}  // namespace dorirav
