#pragma once
// The program's entry to the formula editor and the compiler views:
// registers the view kinds, connects the compiler to the windows, and runs
// the "compile all models" command.

namespace dorirav {

class TfrmKARUMDIParent;
class TOMEDObject;
class TOMEModel;

// Registers the model formula, model symbols and compiler output views,
// installs the compile hooks on the frame's project manager (views refreshed
// after each compile, the formula view of a failed model opened, the compile
// log shown, the autolinking dialog) and handles "Compile all models".
void RegisterFormulaViews(TfrmKARUMDIParent& frame);

// Brings the model's formula view forward, or opens one for it.
void OpenModelFormula(TfrmKARUMDIParent& frame, TOMEModel& model);
// The formula of the object's model; an object without a model is refused
// with a message.
void OpenObjectModelFormula(TfrmKARUMDIParent& frame, TOMEDObject& object);

}  // namespace dorirav
