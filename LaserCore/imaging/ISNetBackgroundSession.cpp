/*
 * Runs the matting network through onnxruntime, keeping one loaded session per model path for the
 * whole process. runtimeInference returns a function that fetches its session from sharedSession
 * on each run, wraps the input as a tensor and copies out the first output. Errors from
 * onnxruntime leave as UserError with its message.
 */
#include "LaserCore/imaging/ISNetBackgroundSession.h"

#include "LaserCore/base/UserError.h"
#include "LaserCore/imaging/ISNetBackgroundFailure.h"

#include <QFile>

#include <onnxruntime_cxx_api.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kc::ISNetBackground {

namespace {

// The process's onnxruntime state. Never destroyed: sessions are used until the process ends,
// and tearing onnxruntime down while the thread pool may still run one would gain nothing.
struct Sessions {
    // Guards the environment and the map; the counter is atomic, so sessionsMade reads it without
    // waiting for a model to load.
    std::mutex lock;
    std::unique_ptr<Ort::Env> environment;
    std::map<std::string, std::unique_ptr<Ort::Session>> byPath;
    std::atomic<std::size_t> made{0};
};

Sessions& sessions()
{
    static Sessions* const all = new Sessions;
    return *all;
}

[[noreturn]] void throwRuntimeError(const Ort::Exception& error)
{
    throw UserError(std::string(error.what()));
}

} // namespace

bool runtimeAvailable()
{
    return true;
}

Ort::Session& sharedSession(const QString& modelPath)
{
    const std::string path = QFile::encodeName(modelPath).toStdString();
    Sessions& all = sessions();
    // Held while the model loads, so simultaneous first calls for one path build a single session.
    // Entries are never removed, which keeps the returned references valid.
    const std::lock_guard<std::mutex> held(all.lock);
    if (const auto found = all.byPath.find(path); found != all.byPath.end())
        return *found->second;
    try {
        if (!all.environment)
            all.environment = std::make_unique<Ort::Env>(ORT_LOGGING_LEVEL_WARNING, "kestrelcut");
        // Default options: onnxruntime's CPU provider with its own thread counts.
        const Ort::SessionOptions options;
        auto session = std::make_unique<Ort::Session>(*all.environment, path.c_str(), options);
        Ort::Session& kept = *session;
        // Stored only after loading succeeded, so a failed load leaves no entry and the next call
        // tries again.
        all.byPath.emplace(path, std::move(session));
        ++all.made;
        return kept;
    } catch (const Ort::Exception& error) {
        throwRuntimeError(error);
    }
}

std::size_t sessionsMade()
{
    return sessions().made.load();
}

Inference runtimeInference(const QString& modelPath)
{
    // Captures only the path: the model is loaded at the first run and need not exist before then.
    return [modelPath](const std::vector<float>& input) -> std::vector<float> {
        try {
            Ort::Session& session = sharedSession(modelPath);

            const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
            const std::array<std::int64_t, 4> shape = {1, 3, side, side};
            // The runtime only reads an input tensor; its interface takes a mutable pointer.
            Ort::Value tensor = Ort::Value::CreateTensor<float>(memory, const_cast<float*>(input.data()),
                                                                input.size(), shape.data(), shape.size());

            if (session.GetInputCount() == 0 || session.GetOutputCount() == 0)
                throw Failure(Failure::Kind::render);
            Ort::AllocatorWithDefaultOptions allocator;
            // These owners must live until Run returns, because the name arrays hold bare pointers
            // into them.
            const Ort::AllocatedStringPtr inputName = session.GetInputNameAllocated(0, allocator);
            const Ort::AllocatedStringPtr outputName = session.GetOutputNameAllocated(0, allocator);
            const char* const inputNames[] = {inputName.get()};
            const char* const outputNames[] = {outputName.get()};

            std::vector<Ort::Value> results =
                session.Run(Ort::RunOptions{nullptr}, inputNames, &tensor, 1, outputNames, 1);
            if (results.empty() || !results.front().IsTensor())
                throw Failure(Failure::Kind::render);
            const Ort::Value& output = results.front();
            if (output.GetTensorTypeAndShapeInfo().GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
                throw Failure(Failure::Kind::render);
            // Counts floats, at most one plane: 4,194,304 bytes give 1,048,576 values. A smaller
            // output is returned as it is, and renderCutOut rejects it.
            const std::size_t count = std::min(output.GetTensorSizeInBytes() / sizeof(float), planeSize);
            const float* const values = output.GetTensorData<float>();
            // Copied, because the tensor's memory goes away with the results.
            return std::vector<float>(values, values + count);
        } catch (const Ort::Exception& error) {
            throwRuntimeError(error);
        }
    };
}

} // namespace kc::ISNetBackground
