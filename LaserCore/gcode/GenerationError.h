#pragma once

#include "LaserCore/base/UserError.h"
#include "LaserCore/gcode/JobProblem.h"

namespace kc {

// The one error of G-code generation: the design was refused for `problem`, whose message is
// the error's sentence.
class GenerationError : public UserError {
public:
    explicit GenerationError(JobProblem problem) : UserError(problem.description()), problem_(std::move(problem)) {}

    const JobProblem& problem() const { return problem_; }

private:
    JobProblem problem_;
};

} // namespace kc
