#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace kc::ISNetBackground {

// Where the matting network comes from and where it is kept. Nothing here is built in: the
// address, size and digest come from the user's configuration, and while any of them is missing
// no download is ever made.
struct ModelSource {
    QString address;    // http or https
    qint64 byteSize = 0;
    QString digest;     // SHA-256 of the served file, 64 hexadecimal digits
    QString path;       // the finished model file
    // A download that receives nothing for this long has failed.
    std::chrono::milliseconds stallLimit{std::chrono::seconds(30)};
    // A download that has not finished `deadline()` after it began has failed too, however
    // steadily the bytes come: the floor for the exchange itself, plus the model's size at
    // `slowestRate` bytes a second (a slow home or mobile line, about 0.5 Mbit/s). The size is the
    // configured one, not what the server announces, so a server cannot lengthen its own time.
    std::chrono::milliseconds deadlineFloor{std::chrono::seconds(60)};
    qint64 slowestRate = 64 * 1024;

    // Address, size and digest are all set and well formed.
    bool configured() const;
    std::chrono::milliseconds deadline() const;
    QString partialPath() const { return path + QStringLiteral(".part"); }

    // <AppDataLocation>/models/matte-v1.onnx
    static QString standardPath();
};

// The downloaded fraction, 0 to 1.
using Progress = std::function<void(double fraction)>;

// Whether a file of the configured size is at the model's path: a quick test that reads no
// content (the digest is checked by ensureModel).
bool isModelCached(const ModelSource& source);

// Makes sure a verified model is at the model's path: a file of the right size is checked against
// the digest once per process (a wrong one is deleted), otherwise the model is downloaded, hashed
// as it streams into the partial file and moved into place. Concurrent calls for one path share
// one download. UI thread only. Throws Failure (download or damaged), or a UserError with the file
// system's message when the final move fails (the partial file then stays for the next try to
// delete).
QCoro::Task<void> ensureModel(ModelSource source, Progress progress);

// Two lower-case hexadecimal digits a byte, nothing between.
QString hexDigest(const QByteArray& digest);

} // namespace kc::ISNetBackground
