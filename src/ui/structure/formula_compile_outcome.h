#pragma once
// The outcome of the latest compile (listing and symbol table), which the
// compiler output and model symbols views and the model information dialog
// show. Like the compiler's own state it belongs to the model compiled last
// until the next compile.

#include <QObject>

#include "compiler/compile_driver.h"

namespace dorirav {

class TOMEModel;

// A QObject only so that the main window owns it.
class TFormulaCompileOutcome final : public QObject {
public:
    using QObject::QObject;

    void Store(const TOMEModel& model, const CompileResult& result) {
        model_ = &model;
        result_ = result;
    }
    // The outcome when the latest compile was of `model`, else none. The
    // model is compared, never read, so a model deleted since is harmless.
    const CompileResult* For(const TOMEModel* model) const {
        return model != nullptr && model == model_ ? &result_ : nullptr;
    }
    const CompileResult* Latest() const { return model_ != nullptr ? &result_ : nullptr; }
    void Forget(const TOMEModel* model) {
        if (model != model_) return;
        model_ = nullptr;
        result_ = {};
    }

private:
    const TOMEModel* model_ = nullptr;
    CompileResult result_;
};

}  // namespace dorirav
