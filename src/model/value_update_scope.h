#pragma once

#include "model/value.h"

namespace dorirav {

// Brackets bulk element writes to a value: its views hear one change notice
// when the scope ends, also when an error or a halting report ends it early.
class UpdateScope {
public:
    explicit UpdateScope(TOMEValue& value) : value_(value) { value_.BeginUpdate(); }
    ~UpdateScope() { value_.EndUpdate(); }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    TOMEValue& value_;
};

}  // namespace dorirav
