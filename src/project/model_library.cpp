/*
 * Saves chosen classes, with their templates, models and symbols, to a tagged binary library, and
 * reads such a library back and imports it. Writing flattens the items into four sequences and
 * replaces every pointer with a position in them. Reading parses the same layout and turns any
 * position that is out of range into -1. Import adds each chosen class with its templates and
 * models, then batch-compiles every added model and rebinds its symbols to the recorded templates,
 * which may belong to another imported class.
 */
#include "project/model_library.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>

#include "model/items.h"
#include "model/tagged_stream.h"
#include "model/value.h"
#include "project/manager.h"
#include "project/model_compiler.h"

namespace dorirav {
namespace {

// The position of an item in a collected sequence, -1 when it is not there.
template <class T>
int PositionIn(const std::vector<const T*>& items, const T* item) {
    // A null pointer, or a pointer to an item outside the chosen classes, is written as -1.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == item) return static_cast<int>(i);
    return -1;
}

// The chosen classes' items in file order.
struct Collected {
    std::vector<const TOMEClass*> classes;
    std::vector<const TOMEDataTemp*> templates;
    std::vector<const TOMEModel*> models;
    std::vector<const TOMESymbol*> symbols;

    // Templates and models are gathered class by class, and symbols model by model, so each
    // sequence follows the order of the chosen classes. Every position written later indexes into
    // these sequences.
    explicit Collected(const std::vector<TOMEClass*>& chosen) {
        classes.assign(chosen.begin(), chosen.end());
        for (const TOMEClass* someClass : classes)
            for (const TOMEDataTemp* dataTemp : someClass->DataTemplates) templates.push_back(dataTemp);
        for (const TOMEClass* someClass : classes)
            for (const TOMEModel* model : someClass->Models) models.push_back(model);
        for (const TOMEModel* model : models)
            for (const TOMESymbol* symbol : model->Symbols) symbols.push_back(symbol);
    }
};

template <class List, class T>
void WritePositions(TTaggedWriter& writer, const List& list, const std::vector<const T*>& items) {
    // Writes the list's count, then each member's position in items, so the reader can rebuild
    // membership without pointers.
    writer.WriteInteger(list.Count());
    for (const T* item : list) writer.WriteInteger(PositionIn(items, item));
}

// The count goes through ReadCount, like the section counts, before reserve is called. The
// positions themselves are raw and are resolved only after the whole file is read.
std::vector<int> ReadPositions(TTaggedReader& reader) {
    const std::int32_t count = reader.ReadCount();
    std::vector<int> positions;
    positions.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) positions.push_back(reader.ReadInteger());
    return positions;
}

// The file stores the data type one higher than the in-memory value (see the writer's DataType +
// 1). So stored 1..4 maps to 0..3: stored 3 gives 2, while 0 or 5 throws.
std::uint8_t CheckedDataType(std::int32_t stored) {
    if (stored < 1 || stored > 4) throw EModelLibraryError("Invalid data type " + std::to_string(stored) + ".");
    return static_cast<std::uint8_t>(stored - 1);
}

std::uint8_t CheckedPrecision(std::int32_t stored) {
    if (!IsValidPrecision(stored)) throw EModelLibraryError("Invalid precision " + std::to_string(stored) + ".");
    return static_cast<std::uint8_t>(stored);
}

// A position that names none of `count` items becomes -1.
int Resolved(int position, std::size_t count) {
    // With count 3, positions 0, 1 and 2 pass, while 3 or -5 become -1.
    return position >= 0 && static_cast<std::size_t>(position) < count ? position : -1;
}

void ResolveAll(std::vector<int>& positions, std::size_t count) {
    for (int& position : positions) position = Resolved(position, count);
}

}  // namespace

// Predefined classes are left out, so they cannot be chosen for a library.
std::vector<TOMEClass*> LibraryClassChoices(const TOMEManager& manager) {
    std::vector<TOMEClass*> classes;
    for (TOMEClass* someClass : manager.GetFileAccess().Classes)
        if (!someClass->IsPredefined()) classes.push_back(someClass);
    return classes;
}

// A class named Pump with models A and B gives "Pump contains - A,B".
std::string LibraryClassHint(const TOMEClass& someClass) {
    std::string hint = someClass.Name + " contains - ";
    if (someClass.Models.Empty()) return hint + "NO MODELS";
    bool first = true;
    for (const TOMEModel* model : someClass.Models) {
        if (!first) hint += ',';
        hint += model->Name;
        first = false;
    }
    return hint;
}

// The layout is header, version and the three texts, then four counted sections: classes,
// templates, models, symbols. ParseModelLibrary reads exactly this order, so a field added here
// must be added there at the same point.
std::string ModelLibraryBytes(const std::vector<TOMEClass*>& classes, const std::string& name,
                              const std::string& author, const std::string& description) {
    const Collected items(classes);
    std::string bytes;
    TTaggedWriter writer(bytes);
    writer.WriteString(kModelLibraryHeader);
    writer.WriteInteger(kModelLibraryVersion);
    writer.WriteString(name);
    writer.WriteString(author);
    writer.WriteString(description);

    writer.WriteInteger(static_cast<std::int32_t>(items.classes.size()));
    for (const TOMEClass* someClass : items.classes) {
        writer.WriteString(someClass->Name);
        writer.WriteString(someClass->Description);
        // The flag comes before the optional icon bytes, so the reader knows whether to read them.
        writer.WriteBoolean(someClass->HasIcon());
        if (someClass->HasIcon()) writer.WriteBinary(someClass->Icon);
        writer.WriteInteger(someClass->ClassID);
        WritePositions(writer, someClass->DataTemplates, items.templates);
        WritePositions(writer, someClass->Models, items.models);
    }
    writer.WriteInteger(static_cast<std::int32_t>(items.templates.size()));
    for (const TOMEDataTemp* dataTemp : items.templates) {
        // The casts make both arguments of PositionIn deduce the same const T, which template
        // deduction requires.
        writer.WriteInteger(PositionIn(items.classes, static_cast<const TOMEClass*>(dataTemp->Class)));
        writer.WriteString(dataTemp->Name);
        writer.WriteString(dataTemp->DisplayName);
        // Paired with CheckedDataType, which subtracts the one again.
        writer.WriteInteger(dataTemp->DataType + 1);
        writer.WriteInteger(dataTemp->Units);
        writer.WriteInteger(dataTemp->DefaultWidth);
        writer.WriteInteger(dataTemp->DefaultHeight);
        writer.WriteInteger(dataTemp->Precision);
        writer.WriteInteger(dataTemp->DefaultValueType);
        writer.WriteString(dataTemp->Description);
    }
    writer.WriteInteger(static_cast<std::int32_t>(items.models.size()));
    for (const TOMEModel* model : items.models) {
        writer.WriteInteger(PositionIn(items.classes, static_cast<const TOMEClass*>(model->Class)));
        writer.WriteString(model->Name);
        writer.WriteString(model->Description);
        writer.WriteString(model->Formula);
        writer.WriteBoolean(model->Optimisation);
        WritePositions(writer, model->Symbols, items.symbols);
    }
    writer.WriteInteger(static_cast<std::int32_t>(items.symbols.size()));
    for (const TOMESymbol* symbol : items.symbols) {
        writer.WriteInteger(PositionIn(items.classes, static_cast<const TOMEClass*>(symbol->Class)));
        writer.WriteInteger(PositionIn(items.models, static_cast<const TOMEModel*>(symbol->Model)));
        // A symbol bound to no template, or to one outside the chosen classes, is written as -1
        // and imports unbound.
        writer.WriteInteger(PositionIn(items.templates, static_cast<const TOMEDataTemp*>(symbol->DataTemplate)));
        writer.WriteString(symbol->Name);
        writer.WriteInteger(symbol->Status);
    }
    return bytes;
}

void WriteModelLibrary(const std::string& fileName, const std::vector<TOMEClass*>& classes, const std::string& name,
                       const std::string& author, const std::string& description) {
    // The bytes are built before the file is opened, so an exception while serialising leaves no
    // file created or truncated.
    const std::string bytes = ModelLibraryBytes(classes, name, author, description);
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Cannot create file " + fileName);
    out << bytes;
    out.close();
    // Checked again after close, so a failure while flushing is reported and not lost.
    if (!out) throw std::runtime_error("Error writing file " + fileName);
}

// Reads the layout written by ModelLibraryBytes. Afterwards every stored position is either a
// valid index into its section or -1, so the importer can index with any non-negative position.
ModelLibrary ParseModelLibrary(std::string_view bytes) {
    TTaggedReader reader(bytes, kFileVersion);
    if (reader.ReadString() != kModelLibraryHeader) throw EModelLibraryError("Incorrect model library header.");
    const std::int32_t version = reader.ReadInteger();
    // Only an exactly equal version is accepted; both older and newer files are rejected.
    if (version != kModelLibraryVersion)
        throw EModelLibraryError("Incorrect model library version - cannot read version " + std::to_string(version) +
                                 " files.\rPlease upgrade DORIRavevid.");
    ModelLibrary library;
    library.Name = reader.ReadString();
    library.Author = reader.ReadString();
    library.Description = reader.ReadString();

    // Every count is checked against the bytes left before anything is
    // reserved for it.
    for (std::int32_t i = 0, count = reader.ReadCount(); i < count; ++i) {
        // Each reference from emplace_back is used only before the next emplace_back, so vector
        // reallocation cannot leave it dangling.
        LibraryClass& someClass = library.Classes.emplace_back();
        someClass.Name = reader.ReadString();
        someClass.Description = reader.ReadString();
        if (reader.ReadBoolean()) someClass.Icon = reader.ReadBinary();
        reader.ReadInteger();  // the class id in the project it came from
        someClass.Templates = ReadPositions(reader);
        someClass.Models = ReadPositions(reader);
    }
    for (std::int32_t i = 0, count = reader.ReadCount(); i < count; ++i) {
        LibraryTemplate& dataTemp = library.Templates.emplace_back();
        dataTemp.Class = reader.ReadInteger();
        dataTemp.Name = reader.ReadString();
        dataTemp.DisplayName = reader.ReadString();
        dataTemp.DataType = CheckedDataType(reader.ReadInteger());
        dataTemp.Units = reader.ReadInteger();
        dataTemp.DefaultWidth = reader.ReadInteger();
        dataTemp.DefaultHeight = reader.ReadInteger();
        dataTemp.Precision = CheckedPrecision(reader.ReadInteger());
        dataTemp.DefaultValueType = reader.ReadInteger();
        dataTemp.Description = reader.ReadString();
    }
    for (std::int32_t i = 0, count = reader.ReadCount(); i < count; ++i) {
        LibraryModel& model = library.Models.emplace_back();
        model.Class = reader.ReadInteger();
        model.Name = reader.ReadString();
        model.Description = reader.ReadString();
        model.Formula = reader.ReadString();
        model.Optimisation = reader.ReadBoolean();
        model.Symbols = ReadPositions(reader);
    }
    for (std::int32_t i = 0, count = reader.ReadCount(); i < count; ++i) {
        LibrarySymbol& symbol = library.Symbols.emplace_back();
        symbol.Class = reader.ReadInteger();
        symbol.Model = reader.ReadInteger();
        symbol.Template = reader.ReadInteger();
        symbol.Name = reader.ReadString();
        symbol.Status = reader.ReadInteger();
    }

    // Positions are resolved only after all four sections are read, because a class names
    // templates and models that come later in the file.
    const std::size_t classes = library.Classes.size();
    for (LibraryClass& someClass : library.Classes) {
        ResolveAll(someClass.Templates, library.Templates.size());
        ResolveAll(someClass.Models, library.Models.size());
    }
    for (LibraryTemplate& dataTemp : library.Templates) dataTemp.Class = Resolved(dataTemp.Class, classes);
    for (LibraryModel& model : library.Models) {
        model.Class = Resolved(model.Class, classes);
        ResolveAll(model.Symbols, library.Symbols.size());
    }
    for (LibrarySymbol& symbol : library.Symbols) {
        symbol.Class = Resolved(symbol.Class, classes);
        symbol.Model = Resolved(symbol.Model, library.Models.size());
        symbol.Template = Resolved(symbol.Template, library.Templates.size());
    }
    return library;
}

std::unique_ptr<ModelLibrary> LoadModelLibrary(HostServices& host, const std::string& fileName) {
    try {
        // Any std::exception raised while opening, reading or parsing ends in one error message
        // and a null result.
        std::ifstream in(fileName, std::ios::binary);
        if (!in) throw std::runtime_error("Cannot open file " + fileName);
        // Reads the whole file into memory so the parser works on one contiguous view.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return std::make_unique<ModelLibrary>(ParseModelLibrary(bytes));
    } catch (const std::exception& error) {
        host.ShowMessage(MessageKind::Error, std::string("Could not load model library\rError: ") + error.what());
        return nullptr;
    }
}

namespace {

// Adds one library class with its templates and models; the symbols follow
// once every class is in, since they may name templates of other classes.
class LibraryImporter {
public:
    LibraryImporter(TOMEManager& manager, const ModelLibrary& library) : manager_(manager), library_(library) {}

    // Imports the classes at `positions` (valid positions of the library).
    int Import(const std::vector<int>& positions) {
        // Classes are added first and compiled afterwards, so when BindSymbols runs, templates_
        // holds the templates of every imported class. A class whose name clashes is skipped with
        // a warning. Its templates and models are then never added, so records that point at them
        // find null through Find.
        int added = 0;
        for (const int i : positions) {
            const LibraryClass& source = library_.Classes[static_cast<std::size_t>(i)];
            if (!manager_.IsClassNameUnique(source.Name, nullptr)) {
                manager_.Host().ShowMessage(MessageKind::Warning, "Cannot import duplicate class - " + source.Name);
                continue;
            }
            // Keyed by library position, which is how symbol records name their class.
            classes_[i] = AddClass(source);
            ++added;
        }
        // models_ is ordered by library position, so models compile in library order. Batch mode
        // keeps each compile from asking anything.
        for (const auto& [position, model] : models_) {
            CompileModel(manager_, *model, kCompileBatch);
            BindSymbols(library_.Models[static_cast<std::size_t>(position)], *model);
        }
        manager_.NotifyViews(change::Clock, kind::Refresh, 0, 0, nullptr);
        return added;
    }

private:
    // The class is registered with the manager before its templates and models, so they are added
    // to a class the manager already holds. Negative positions, left by references the parser
    // could not resolve, are skipped.
    TOMEClass* AddClass(const LibraryClass& source) {
        auto someClass = std::make_unique<TOMEClass>();
        someClass->SetName(source.Name);
        someClass->SetDescription(source.Description);
        // A class stored without an icon gets the default bitmap.
        someClass->SetIcon(source.Icon.empty() ? manager_.LoadResourceBitmap("DEFAULTICON") : source.Icon);
        manager_.AddClass(someClass.get());
        TOMEClass* added = someClass.release();
        for (const int position : source.Templates)
            if (position >= 0) templates_[position] = AddTemplate(*added, library_.Templates[position]);
        for (const int position : source.Models)
            if (position >= 0) models_[position] = AddModel(*added, library_.Models[position]);
        return added;
    }

    TOMEDataTemp* AddTemplate(TOMEClass& someClass, const LibraryTemplate& source) {
        auto dataTemp = std::make_unique<TOMEDataTemp>();
        dataTemp->SetClass(&someClass);
        dataTemp->SetName(source.Name);
        dataTemp->SetDisplayName(source.DisplayName);
        dataTemp->SetDataType(source.DataType);
        dataTemp->SetUnits(source.Units);
        dataTemp->SetDefaultWidth(source.DefaultWidth);
        dataTemp->SetDefaultHeight(source.DefaultHeight);
        dataTemp->SetPrecision(source.Precision);
        dataTemp->SetDefaultValueType(source.DefaultValueType);
        dataTemp->SetDescription(source.Description);
        manager_.AddDataTemp(dataTemp.get());
        return dataTemp.release();
    }

    TOMEModel* AddModel(TOMEClass& someClass, const LibraryModel& source) {
        auto model = std::make_unique<TOMEModel>();
        model->SetClass(&someClass);
        model->SetName(source.Name);
        model->SetDescription(source.Description);
        model->SetFormula(source.Formula);
        model->SetOptimisation(source.Optimisation);
        manager_.AddModel(model.get());
        return model.release();
    }

    // The compiled model's symbol of each recorded name is bound to the
    // recorded template; a symbol the compile did not make is made.
    void BindSymbols(const LibraryModel& source, TOMEModel& model) {
        // Runs after the batch compile has rebuilt the model's symbols; a recorded name is matched
        // to the first symbol with that name. A recorded class that was not imported falls back to
        // the model's class. A recorded template that was not imported becomes null, so, for
        // example, a symbol recorded against a template of a skipped duplicate class ends up
        // unbound.
        for (const int position : source.Symbols) {
            if (position < 0) continue;
            const LibrarySymbol& recorded = library_.Symbols[static_cast<std::size_t>(position)];
            TOMEDataTemp* dataTemp = Find(templates_, recorded.Template);
            TOMEClass* owner = Find(classes_, recorded.Class);
            if (owner == nullptr) owner = model.Class;
            TOMESymbol* symbol = nullptr;
            for (TOMESymbol* candidate : model.Symbols)
                if (candidate->Name == recorded.Name) {
                    symbol = candidate;
                    break;
                }
            if (symbol == nullptr) {
                // A symbol made here gets its class, status and template from the same assignments
                // as a found one, below.
                auto made = std::make_unique<TOMESymbol>();
                made->SetModel(&model);
                made->SetName(recorded.Name);
                manager_.AddSymbol(made.get());
                symbol = made.release();
            }
            symbol->SetClass(owner);
            symbol->SetStatus(recorded.Status);
            symbol->SetDataTemplate(dataTemp);
        }
    }

    template <class T>
    static T* Find(const std::map<int, T*>& items, int position) {
        const auto found = items.find(position);
        return found == items.end() ? nullptr : found->second;
    }

    TOMEManager& manager_;
    const ModelLibrary& library_;
    // Library position to created item, filled only for items actually added in this import.
    std::map<int, TOMEClass*> classes_;
    std::map<int, TOMEDataTemp*> templates_;
    std::map<int, TOMEModel*> models_;
};

}  // namespace

int ImportModelLibrary(TOMEManager& manager, const ModelLibrary& library) {
    // Every class position in library order, 0 to size-1.
    std::vector<int> every(library.Classes.size());
    std::iota(every.begin(), every.end(), 0);
    return LibraryImporter(manager, library).Import(every);
}

int ImportModelLibrary(TOMEManager& manager, const ModelLibrary& library, const std::vector<int>& positions) {
    std::vector<int> chosen;
    // Out-of-range and repeated positions are dropped, and the rest are sorted, so classes import
    // in library order whatever order the caller gave. With three classes, {2, -1, 0, 2, 9}
    // imports 0 then 2.
    for (const int position : positions)
        if (position >= 0 && static_cast<std::size_t>(position) < library.Classes.size() &&
            std::find(chosen.begin(), chosen.end(), position) == chosen.end())
            chosen.push_back(position);
    std::sort(chosen.begin(), chosen.end());
    return LibraryImporter(manager, library).Import(chosen);
}

}  // namespace dorirav
