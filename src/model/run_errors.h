#pragma once
// Errors that end a model run. A halting run message raises one of these; the
// run engine catches them and reports "An error occurred:\n" + message.

#include <stdexcept>
#include <string>

namespace dorirav {

// A general run error: a halting report of categories 1 to 5, a stop chosen by
// the person, a fault of the executor.
class ERunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A halting report of category 0 ("Matrix errors").
class EMatrixError : public ERunError {
public:
    using ERunError::ERunError;
};

// An error raised by compiled model code itself (a bad image, an executor fault).
class EModelRunError : public ERunError {
public:
    using ERunError::ERunError;
};

}  // namespace dorirav
