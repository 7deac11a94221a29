#pragma once

#include "LaserCore/imaging/ISNetBackgroundRender.h"

#include <QString>

#include <cstddef>

namespace Ort {
struct Session;
}

namespace kc::ISNetBackground {

// Whether this build carries a runtime for the network (onnxruntime on the CPU).
bool runtimeAvailable();

// The network on the model file at `modelPath` as an inference for renderCutOut: the shared
// session runs the input tensor once and gives back its first output's values. Nothing is loaded
// until the inference first runs. Throws Failure (render) when the model declares no input or no
// output or its output is not a float tensor, and a UserError carrying onnxruntime's own message
// when onnxruntime fails (loading, names, run, output data).
Inference runtimeInference(const QString& modelPath);

// The onnxruntime session on the model file at `modelPath`, made on first use and kept until the
// process ends, beside the one onnxruntime environment. One lock guards the making: concurrent
// first callers make one session and share it; running it needs no lock. A failed making keeps
// nothing, so the next call tries again. Throws a UserError carrying onnxruntime's message.
Ort::Session& sharedSession(const QString& modelPath);

// How many sessions this process has made (each model file's once).
std::size_t sessionsMade();

} // namespace kc::ISNetBackground
