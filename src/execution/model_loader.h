#pragma once
// The model loader: runs one entry function of an object's compiled model.
// Each call binds a fresh slot table: library slots to the library, constant,
// temporary and local slots to values that start as fresh scalars, data
// slots to the object's (or the global object's) data values, and unbound
// names to private byte scalars. The executor then runs the decoded program
// against those slots; an error inside the model's code is reported with the
// line it happened at and the person may open the model at that line.
//
// Decoding an image and classifying its slots happen once per model per run
// (again when the model's compiled form changes, as its revision shows); the
// cache is emptied at the start and end of every system run.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "execution/executor.h"
#include "runtime/run_messages.h"

namespace dorirav {

class HostServices;
class TOMEClass;
class TOMEDObject;
class TOMEDataInst;
class TOMEDataTemp;
class TOMEModel;
class TOMEParseLib;
class TOMETemporalManager;
class TOMEValue;

// Entry phases.
namespace phase {
inline constexpr int Main = 0;
inline constexpr int Initialisation = 1;
inline constexpr int Finalisation = 2;
}  // namespace phase

// Writes a line to the run time log, building its text only while the log
// is being written: the passes log several lines per object and step.
template <class MakeText>
void LogRunTime(MakeText&& makeText) {
    TRunState& runState = TheRunState();
    if (runState.RunTimeLogOpen()) runState.LogRunTime(makeText());
}
inline void LogRunTime(const char* text) {
    LogRunTime([text] { return std::string(text); });
}

// True when the image ends in the mark of the current code generator.
bool IsCurrentCode(const std::string& code);

template <auto Function>
struct EntryThunk;

// The library as compiled code reaches it: slot words of value arguments are
// handles into the call's value table, keyword arguments are small integers,
// and the condition test answers in AL. The executor calls each entry
// through a thunk of its own, or the common ones straight on the values.
class ValueTableDispatch final : public LibraryDispatch {
public:
    ValueTableDispatch();
    // The value table of the call about to run (handles are
    // kFirstValueHandle + index into `values`); empty between calls.
    void Bind(std::span<TOMEValue* const> values) { SetValueTable(values); }
    std::uint32_t Call(LibraryEntry entry, std::span<const std::uint32_t> arguments) override;

private:
    template <auto Function>
    friend struct EntryThunk;

    // An argument word as the parameter type of a library function.
    template <class Parameter>
    Parameter Argument(std::uint32_t word) const {
        if constexpr (std::is_same_v<Parameter, TOMEValue*>) {
            return ValueOfHandle(ValueTable(), word);
        } else {
            static_assert(std::is_same_v<Parameter, int>, "library parameters are values or keywords");
            return static_cast<int>(static_cast<std::int32_t>(word));
        }
    }
};

// What the loader asks of the project whose models it runs.
class ModelRunContext {
public:
    virtual ~ModelRunContext() = default;

    virtual HostServices& Host() = 0;
    virtual TOMETemporalManager& GetRunClock() = 0;
    // The object whose data the symbols of the global class stand for.
    virtual TOMEDObject* GetGlobalObject() const = 0;
    virtual bool IsGlobalClass(const TOMEClass* someClass) const = 0;
    virtual TOMEDataInst* FindDataInst(const TOMEDObject* object, const TOMEDataTemp* dataTemp) const = 0;
    // The object and model being executed; none between executions.
    virtual void SetExecuting(TOMEDObject* object, TOMEModel* model) = 0;
    // The cell the model's line records are written to.
    virtual std::int32_t& CurrentLine() = 0;
};

class ModelLoader {
public:
    // Stores the instance's value according to the data-to-save configuration.
    using SaveRunValueFn = std::function<void(TOMEDataInst& instance, TOMEParseLib& runLib)>;
    // Opens the model's formula with the caret on a line.
    using EditModelFn = std::function<void(TOMEModel& model, int line)>;

    ModelLoader(ModelRunContext& context, SaveRunValueFn saveRunValue);
    ~ModelLoader();
    ModelLoader(const ModelLoader&) = delete;
    ModelLoader& operator=(const ModelLoader&) = delete;

    // With an editor, a model error asks whether to edit the model; without
    // one (no window) the error is only reported.
    void SetEditModel(EditModelFn editModel) { editModel_ = std::move(editModel); }

    // Interpreted or native; the translation is kept with each cached model.
    void SetExecutorKind(ExecutorKind kind) { executor_.SetKind(kind); }
    ExecutorKind GetExecutorKind() const { return executor_.Kind(); }

    // Runs the phase's entry of the object's model. False only when an error
    // was raised inside the model's code (the run clock's RunFailed is then
    // set); a model that cannot be loaded is reported and skipped.
    bool RunModel(int phase, TOMEDObject& object, TOMEParseLib* runLib);

    // Forgets every decoded model (at the start and end of a system run).
    void ClearCache();

private:
    struct PreparedModel;
    struct Binding;

    PreparedModel* Prepare(TOMEModel& model);
    bool BindSlots(PreparedModel& prepared, int phase, TOMEDObject& object, Binding& binding);
    bool Execute(PreparedModel& prepared, std::int32_t entry, TOMEDObject& object, Binding& binding);
    void ReportModelError(const std::exception& error, TOMEModel& model, TOMEDObject& object);

    ModelRunContext& context_;
    SaveRunValueFn saveRunValue_;
    EditModelFn editModel_;
    Executor executor_;
    ValueTableDispatch dispatch_;
    std::map<const TOMEModel*, std::unique_ptr<PreparedModel>> cache_;
};

}  // namespace dorirav
