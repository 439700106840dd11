#include "execution/model_loader.h"

#include <optional>
#include <span>
#include <typeinfo>

#include "model/host_services.h"
#include "model/items.h"
#include "model/value.h"
#include "runtime/floating_point.h"
#include "runtime/run_clock.h"
#include "runtime/run_messages.h"

namespace dorirav {

namespace {

constexpr std::uint16_t kLibrarySymbolFlag = 1;
constexpr std::string_view kLibraryPrefix = "##fn";

bool IsValueSymbol(const std::string& name) {
    return name.find("##CONST") != std::string::npos || name.find("##TEMP") != std::string::npos ||
           name.find("##LOCAL") != std::string::npos;
}

// A value the loader hands out may be used again only when it is in exactly
// the state a newly made one would be in, apart from its one element and its
// precision (a comparison leaves a byte in a temporary); the precision is
// set back with a fresh element block, as a new value would have.
bool ResetToFresh(TOMEValue& value, ValuePrecType precision, double initial) {
    if (value.Flags() != VF_SCALAR || value.Width() != 1 || value.Height() != 1 || !value.HasData() ||
        value.Temporal() != nullptr || value.Parent() != nullptr || value.UpdateLocked || value.InMainList ||
        value.ValueId() != 0)
        return false;
    if (value.Precision() != precision && !value.SetPrecision(precision, true)) return false;
    return value.StoreElementAt(0, initial);
}

// The name the edit-model question gives the kind of error.
std::string ErrorClassName(const std::exception& error) {
    if (dynamic_cast<const EMatrixError*>(&error) != nullptr) return "EMatrixError";
    if (dynamic_cast<const EModelCodeFault*>(&error) != nullptr) return "EModelCodeFault";
    if (dynamic_cast<const EModelRunError*>(&error) != nullptr) return "EModelRunError";
    if (dynamic_cast<const library::EFloatingPointError*>(&error) != nullptr) return "EFloatingPointError";
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "EOutOfMemory";
    return "Exception";
}

// Marks the object and model as executing for the lifetime of the scope.
class ExecutingScope {
public:
    ExecutingScope(ModelRunContext& context, TOMEDObject& object) : context_(context) {
        context_.SetExecuting(&object, object.Model);
    }
    ~ExecutingScope() { context_.SetExecuting(nullptr, nullptr); }
    ExecutingScope(const ExecutingScope&) = delete;
    ExecutingScope& operator=(const ExecutingScope&) = delete;

private:
    ModelRunContext& context_;
};

}  // namespace

bool IsCurrentCode(const std::string& code) {
    return code.size() >= 3 && static_cast<std::uint8_t>(code[code.size() - 2]) == 0x01 &&
           static_cast<std::uint8_t>(code[code.size() - 1]) == 0x05;
}

// How a slot that holds a value is filled on every call.
enum class SlotKind : std::uint8_t { Constant, Temporary, Data };

struct SlotPlan {
    std::size_t slot;
    SlotKind kind;
    double constant = 0;
    std::string name;  // the data symbol's name
};

// One bound data instance of a call; global data is never saved per object.
struct RunDataRecord {
    bool global;
    TOMEDataInst* instance;
};

// The slot words of one call, the value table their handles index, and the
// data instances the model was bound to.
struct ModelLoader::Binding {
    std::vector<std::uint32_t> slots;
    std::vector<TOMEValue*> values;
    std::vector<RunDataRecord> runData;
    std::size_t temporariesUsed = 0;
};

struct ModelLoader::PreparedModel {
    std::uint64_t revision;  // of the model's compiled form the program was decoded from
    std::optional<ModelProgram> program;
    // The slot table every call starts from: library slots filled, the
    // others zero; then the plan of the slots that hold values.
    std::vector<std::uint32_t> initialSlots;
    std::vector<SlotPlan> plan;
    // Values of constant, temporary, local and unbound slots, reused only
    // when reset to exactly the state of a new value.
    std::vector<std::unique_ptr<TOMEValue>> temporaries;
    Binding binding;

    TOMEValue* Temporary(ValuePrecType precision, double initial) {
        const std::size_t index = binding.temporariesUsed++;
        if (index == temporaries.size()) temporaries.emplace_back();
        std::unique_ptr<TOMEValue>& value = temporaries[index];
        if (!value || !ResetToFresh(*value, precision, initial)) {
            value = std::make_unique<TOMEValue>(1, precision, VF_SCALAR, 1);
            if (!value->HasData()) return nullptr;
            value->StoreElementAt(0, initial);
        }
        return value.get();
    }
};

ModelLoader::ModelLoader(ModelRunContext& context, SaveRunValueFn saveRunValue)
    : context_(context), saveRunValue_(std::move(saveRunValue)), executor_(context.CurrentLine()) {}

ModelLoader::~ModelLoader() = default;

void ModelLoader::ClearCache() { cache_.clear(); }

bool ModelLoader::RunModel(int phase, TOMEDObject& object, TOMEParseLib* runLib) {
    TOMEModel* model = object.Model;
    if (model == nullptr) return true;
    ExecutingScope executing(context_, object);
    const std::int32_t entry = phase == phase::Main             ? model->MainEntry
                               : phase == phase::Initialisation ? model->InitialisationEntry
                                                                : model->FinalisationEntry;
    if (entry == -1) return true;

    // The run time log opens and closes only around whole runs; a model
    // runs many times per run, so the log is looked at once here.
    const bool logging = TheRunState().RunTimeLogOpen();
    const auto log = [logging](const char* text) {
        if (logging) LogRunTime(text);
    };
    if (logging) LogRunTime([&] { return "        Loading model \"" + model->Name + "\"..."; });
    PreparedModel* prepared = Prepare(*model);
    if (prepared == nullptr) return true;
    log("        Loading symbols...");
    Binding& binding = prepared->binding;
    if (!BindSlots(*prepared, phase, object, binding)) return true;

    log("        Running model...");
    const bool succeeded = Execute(*prepared, entry, object, binding);
    log("        Done model.");
    if (succeeded && runLib != nullptr) {
        log("        Saving symbols...");
        for (const RunDataRecord& record : binding.runData)
            if (!record.global) saveRunValue_(*record.instance, *runLib);
        log("        Done symbols.");
    }
    return succeeded;
}

ModelLoader::PreparedModel* ModelLoader::Prepare(TOMEModel& model) {
    std::unique_ptr<PreparedModel>& cached = cache_[&model];
    if (cached && cached->revision == model.CompiledRevision()) return cached->program ? cached.get() : nullptr;

    // A model that cannot be loaded stays in the cache without a program, so
    // it is reported once per run rather than for every object and step.
    cached = std::make_unique<PreparedModel>();
    PreparedModel& prepared = *cached;
    prepared.revision = model.CompiledRevision();
    const std::string& code = model.CompiledCode;
    const auto slotCount = static_cast<std::size_t>(model.ParseSymbols.Count());
    HostServices& host = context_.Host();
    if (4 * slotCount > code.size()) {
        host.ShowMessage(MessageKind::Error, "Program too big");
        return nullptr;
    }
    prepared.initialSlots.assign(slotCount, 0);
    for (std::size_t index = 0; index < slotCount; ++index) {
        const TOMEParseSymbol& symbol = *model.ParseSymbols.ItemAt(static_cast<int>(index));
        if ((symbol.Flags & kLibrarySymbolFlag) != 0) {
            const std::string_view name = symbol.Name;
            std::optional<LibraryEntry> libraryEntry;
            if (name.starts_with(kLibraryPrefix)) libraryEntry = FindLibraryEntry(name.substr(kLibraryPrefix.size()));
            if (!libraryEntry) {
                host.ShowMessage(MessageKind::Error,
                                 "Could not find function \"" + symbol.Name +
                                     "\" - try recompiling the model or upgrading your version of VOZE.");
                return nullptr;
            }
            const std::uint32_t word =
                *libraryEntry == LibraryEntry::LineNumber ? kLineCellAddress : LibrarySlotWord(*libraryEntry);
            prepared.initialSlots[index] = word;
        } else if (IsValueSymbol(symbol.Name)) {
            const bool constant = symbol.Name.find("##CONST") != std::string::npos;
            prepared.plan.push_back(
                {index, constant ? SlotKind::Constant : SlotKind::Temporary, constant ? symbol.Num : 0.0, {}});
        } else {
            prepared.plan.push_back({index, SlotKind::Data, 0, symbol.Name});
        }
    }

    std::vector<std::int32_t> entries;
    for (const std::int32_t entry : {model.MainEntry, model.InitialisationEntry, model.FinalisationEntry})
        if (entry != -1) entries.push_back(entry);
    const std::span<const std::uint8_t> image(reinterpret_cast<const std::uint8_t*>(code.data()), code.size());
    try {
        prepared.program.emplace(ModelProgram::Decode(image, slotCount, entries));
    } catch (const EModelRunError& error) {
        host.ShowMessage(MessageKind::Error, error.what());
        return nullptr;
    }
    prepared.program->BindLibrary(prepared.initialSlots);
    return &prepared;
}

bool ModelLoader::BindSlots(PreparedModel& prepared, int phase, TOMEDObject& object, Binding& binding) {
    binding.slots = prepared.initialSlots;
    binding.values.clear();
    binding.runData.clear();
    binding.temporariesUsed = 0;
    const TOMEModel& model = *object.Model;
    const auto bindValue = [&binding](std::size_t slot, TOMEValue* value) {
        binding.slots[slot] = kFirstValueHandle + static_cast<std::uint32_t>(binding.values.size());
        binding.values.push_back(value);
    };

    for (const SlotPlan& plan : prepared.plan) {
        const std::size_t slot = plan.slot;
        if (plan.kind == SlotKind::Data) {
            // Looked up on every call: the symbol list may change between calls.
            const TOMESymbol* symbol = nullptr;
            for (const TOMESymbol* candidate : model.Symbols)
                if (candidate->Name == plan.name) {
                    symbol = candidate;
                    break;
                }
            if (symbol != nullptr && symbol->DataTemplate != nullptr) {
                const bool global = context_.IsGlobalClass(symbol->Class);
                const TOMEDObject* owner = global ? context_.GetGlobalObject() : &object;
                TOMEDataInst* instance = context_.FindDataInst(owner, symbol->DataTemplate);
                if (instance != nullptr && instance->Value != nullptr) {
                    bindValue(slot, instance->Value);
                    if (symbol->DataTemplate->DataType != datatype::Input || phase != phase::Main)
                        binding.runData.push_back({global, instance});
                    continue;
                }
            }
        }
        const ValuePrecType precision = plan.kind == SlotKind::Data ? VP_BYTE : VP_DOUBLE;
        TOMEValue* value = prepared.Temporary(precision, plan.constant);
        if (value == nullptr) {
            context_.Host().ShowMessage(MessageKind::Error, "No more constant space");
            return false;
        }
        bindValue(slot, value);
    }
    return true;
}

bool ModelLoader::Execute(PreparedModel& prepared, std::int32_t entry, TOMEDObject& object, Binding& binding) {
    context_.CurrentLine() = 0;
    dispatch_.Bind(binding.values);
    try {
        executor_.Run(*prepared.program, entry, binding.slots, dispatch_);
        dispatch_.Bind({});
        return true;
    } catch (const std::exception& error) {
        dispatch_.Bind({});
        // An entry may have stopped half way through a value; start afresh.
        prepared.temporaries.clear();
        ReportModelError(error, *object.Model, object);
        return false;
    }
}

void ModelLoader::ReportModelError(const std::exception& error, TOMEModel& model, TOMEDObject& object) {
    const int line = context_.CurrentLine();
    const std::string text = "An error occurred:\n" + ErrorClassName(error) + ": " + error.what() + " at line " +
                             std::to_string(line) + " of model \"" + model.Name + "\" in domain object \"" +
                             object.Name + "\".";
    // Only a window can open the formula; without one the error is just told.
    if (!editModel_) {
        context_.Host().ShowMessage(MessageKind::Error, text, MessageButtons::Ok);
    } else if (context_.Host().ShowMessage(MessageKind::Error, text + "  Do you want to edit this model?",
                                           MessageButtons::YesNo) == MessageAnswer::Yes) {
        editModel_(model, line);
    }
    context_.GetRunClock().RunFailed = true;
}

}  // namespace dorirav
