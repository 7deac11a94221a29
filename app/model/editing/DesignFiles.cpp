#include "app/model/editing/DesignFiles.h"

#include "LaserCore/base/UserError.h"
#include "LaserCore/base/UserFile.h"
#include "LaserCore/base/UuidText.h"
#include "LaserCore/document/DocumentFile.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/imaging/PictureDecoder.h"
#include "LaserCore/svg/SVGExporter.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/FormatDuration.h"
#include "app/model/core/Tasks.h"
#include "app/model/core/TasksAwait.h"
#include "app/model/core/CancelToken.h"
#include "app/model/core/Sleeper.h"
#include "app/model/editing/AddCommands.h"
#include "app/model/editing/DesignReads.h"
#include "app/model/editing/LayerChoice.h"
#include "app/model/editing/SVGImport.h"
#include "app/model/editing/SVGImportQueue.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/SheetFilter.h"
#include "app/model/editing/StackedSheets.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>

#include <algorithm>

namespace kc {

namespace {

const QString couldNotOpenFile = QStringLiteral("Couldn't open that file.");
const QString couldNotOpenImage = QStringLiteral("Couldn't open that image.");

QString pathOf(const QUrl& file) { return file.toLocalFile(); }

// "Plan.laserjob" and "my.logo.svg" are "Plan" and "my.logo": only the last extension goes.
QString baseName(const QUrl& file) { return QFileInfo(pathOf(file)).completeBaseName(); }

// A write that failed, as a sentence naming the file.
QString writeFailure(const QUrl& file, const QString& reason)
{
    return QStringLiteral("The file \u201C%1\u201D couldn\u2019t be written. %2")
        .arg(QFileInfo(pathOf(file)).fileName(), UserFile::systemReason(reason));
}

// "Couldn't open that file." and, when it is known, why.
QString couldNotOpen(const QString& reason)
{
    return reason.isEmpty() ? couldNotOpenFile : couldNotOpenFile + u' ' + reason;
}

// Calls `done` when it goes out of scope, however its scope is left.
class CallWhenDone {
public:
    explicit CallWhenDone(std::function<void()> done) : done_(std::move(done)) {}
    ~CallWhenDone()
    {
        if (done_)
            done_();
    }
    CallWhenDone(const CallWhenDone&) = delete;
    CallWhenDone& operator=(const CallWhenDone&) = delete;

private:
    std::function<void()> done_;
};

// The picture's bytes, at most maximumPictureSize; nothing when they cannot be had.
std::optional<QByteArray> readPicture(const QString& path)
{
    QFile file(path);
    if (UserFile::openForReading(file))
        return std::nullopt;
    UserFile::ReadOutcome read = UserFile::readAll(file, DesignFiles::maximumPictureSize);
    if (read.tooLarge || !read.bytes)
        return std::nullopt;
    return std::move(*read.bytes);
}

// Why pictures of an opened design are left blank on the bed, when some are too large to be
// decoded at all; read from their headers only, so it costs no decoding.
std::optional<QString> tooLargePictures(const std::vector<JobItem>& items)
{
    int count = 0;
    const JobItem* first = nullptr;
    PictureDecoder::OversizedPicture firstRefused;
    for (const JobItem& item : items) {
        const auto* picture = std::get_if<ImageContent>(&item.content);
        if (!picture)
            continue;
        if (const std::optional<PictureDecoder::OversizedPicture> refused = PictureDecoder::refusal(picture->data)) {
            if (count++ == 0) {
                first = &item;
                firstRefused = *refused;
            }
        }
    }
    if (count == 0)
        return std::nullopt;
    if (count == 1)
        return PictureDecoder::tooLargeSentence(QStringLiteral("The picture \u201C%1\u201D").arg(first->name),
                                                firstRefused.size, firstRefused.why,
                                                QStringLiteral("It can\u2019t be shown or burned."));
    return QStringLiteral("%1 pictures in this design can\u2019t be shown or burned. ").arg(count)
        + PictureDecoder::tooLargeSentence(QStringLiteral("The first, \u201C%1\u201D,").arg(first->name),
                                           firstRefused.size, firstRefused.why);
}

// The read design's outlines that equal those of the item with the same identifier in
// `current`, shared with them: comparing the two designs, recording the step and drawing the
// read one then look at their items, not at their points, on the UI thread. Throws Cancelled
// once `stop` is requested: two designs of millions of points take a while to compare.
void sharePointsWith(Document& read, const std::vector<std::pair<QUuid, PolylineList>>& current,
                     const std::stop_token& stop)
{
    QHash<QUuid, const PolylineList*> outlines;
    outlines.reserve(qsizetype(current.size()));
    for (const auto& [id, paths] : current)
        outlines.insert(id, &paths);
    for (JobItem& item : read.items) {
        if (stop.stop_requested())
            throw Cancelled();
        auto* shape = std::get_if<ShapeContent>(&item.content);
        const PolylineList* known = shape ? outlines.value(item.id, nullptr) : nullptr;
        if (known && *known == shape->paths)
            shape->paths = *known;
    }
}

QString filter(const DesignFiles::FileKind& kind)
{
    return kind.name + QStringLiteral(" (") + kind.patterns.join(u' ') + u')';
}

} // namespace

DesignFiles::DesignFiles(AppModel& model) : model_(model) {}

const std::vector<DesignFiles::FileKind>& DesignFiles::openableTypes()
{
    static const std::vector<FileKind> kinds{
        {QStringLiteral("Kestrelcut design"), {QStringLiteral("*.laserjob")}},
        {QStringLiteral("SVG image"), {QStringLiteral("*.svg")}},
        {QStringLiteral("PNG image"), {QStringLiteral("*.png")}},
        {QStringLiteral("JPEG image"), {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}},
        {QStringLiteral("HEIC image"), {QStringLiteral("*.heic"), QStringLiteral("*.heif")}},
        {QStringLiteral("TIFF image"), {QStringLiteral("*.tif"), QStringLiteral("*.tiff")}},
        {QStringLiteral("BMP image"), {QStringLiteral("*.bmp")}},
        {QStringLiteral("GIF image"), {QStringLiteral("*.gif")}},
        {QStringLiteral("WebP image"), {QStringLiteral("*.webp")}},
    };
    return kinds;
}

FileDialogs::Question DesignFiles::openQuestion()
{
    FileDialogs::Question question;
    question.message = QStringLiteral("Choose a saved design, a photo, or an SVG");
    QStringList every;
    for (const FileKind& kind : openableTypes())
        every += kind.patterns;
    question.nameFilters << QStringLiteral("Designs, photos and SVG images (") + every.join(u' ') + u')';
    for (const FileKind& kind : openableTypes())
        question.nameFilters << filter(kind);
    return question;
}

FileDialogs::Question DesignFiles::saveDesignQuestion()
{
    return {QStringLiteral("Save Design"), {filter(openableTypes()[0])}, QStringLiteral("Untitled.laserjob"),
            DocumentFile::extension};
}

FileDialogs::Question DesignFiles::exportSVGQuestion(const AppModel& model)
{
    const QString name = model.fileURL() ? baseName(*model.fileURL()) : QStringLiteral("Design");
    return {QStringLiteral("Export SVG"), {filter(openableTypes()[1])}, name + QStringLiteral(".svg"),
            QStringLiteral("svg")};
}

FileDialogs::Question DesignFiles::exportGCodeQuestion()
{
    return {QStringLiteral("Export G-code"), {QStringLiteral("G-code (*.gcode)")}, QStringLiteral("job.gcode"),
            QStringLiteral("gcode")};
}

void DesignFiles::saveProject(const QUrl& file, std::function<void(bool saved)> done)
{
    // The design may change while it is written; the file holds it as it was now. The worker
    // shares it with the model, which stores the next design beside it: nothing is copied.
    model_.tasks().startCommand(writeDesign(QPointer<AppModel>(&model_), file, model_.sharedDocument(),
                                            model_.designRevision(), std::move(done)));
}

QCoro::Task<void> DesignFiles::writeDesign(QPointer<AppModel> model, QUrl file, std::shared_ptr<const Document> design,
                                           std::uint64_t revision, std::function<void(bool)> done)
{
    bool saved = false;
    QString failure;
    try {
        QCoro::Task<void> writing = runWorker([design, path = pathOf(file)] { DocumentFile::save(*design, path); });
        design.reset(); // the worker holds the design until it is written
        co_await std::move(writing);
        saved = true;
    } catch (const UserError& error) {
        failure = error.sentence();
    }
    if (model) {
        if (saved) {
            const AppModel::Batch batch(*model);
            model->setFileURL(file);
            model->setSavedRevision(revision);
        } else {
            model->setLastError(QStringLiteral("Couldn't save: ") + failure);
        }
    }
    if (done)
        done(saved);
}

void DesignFiles::openFile(const QUrl& file, std::function<void()> done)
{
    const QString path = pathOf(file);
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == DocumentFile::extension) {
        if (!model_.document().items.empty()) {
            // Whether to replace the design is asked only about a design that can be opened.
            try {
                DocumentFile::checkOpenable(path);
            } catch (const UserError& error) {
                model_.setLastError(couldNotOpen(error.sentence()));
                if (done)
                    done();
                return;
            }
            model_.setPendingDesignFile(file);
            if (done)
                done();
        } else {
            replaceDesign(file, std::move(done));
        }
        return;
    }
    const CallWhenDone finished(std::move(done));
    if (extension == QLatin1String("svg")) {
        SVGImportQueue::of(model_).add(path);
        return;
    }
    const std::optional<QByteArray> bytes = readPicture(path);
    if (!bytes) {
        model_.setLastError(couldNotOpenImage);
        return;
    }
    AddCommands(model_).addPhoto(*bytes, baseName(file));
}

void DesignFiles::readDesignThen(const QUrl& file, Apply apply, std::function<void()> done)
{
    auto known = std::make_shared<KnownOutlines>();
    known->reserve(model_.document().items.size());
    for (const JobItem& item : model_.document().items) {
        if (const auto* shape = std::get_if<ShapeContent>(&item.content))
            known->emplace_back(item.id, shape->paths);
    }
    model_.tasks().startCommand(readDesign(QPointer<AppModel>(&model_), file, std::move(known), std::move(apply),
                                           std::move(done)));
}

QCoro::Task<void> DesignFiles::readDesign(QPointer<AppModel> model, QUrl file, std::shared_ptr<const KnownOutlines> current,
                                          Apply apply, std::function<void()> done)
{
    const CallWhenDone finished(std::move(done));
    if (!model)
        co_return;
    // Escape stops the read (DesignReads); a read still running after a moment says so.
    const QString name = baseName(file);
    const std::uint64_t key = DesignReads::of(*model).begin(name);
    const std::stop_token stop = DesignReads::of(*model).stopToken(key);
    const auto announced = std::make_shared<CancelToken>();
    model->tasks().startCommand(announceReading(model, name, announced), announced);
    std::shared_ptr<Document> design;
    QString failure;
    try {
        QCoro::Task<std::shared_ptr<Document>> reading =
            runStoppableWorker(stop, [path = pathOf(file), current = std::move(current), stop,
                                      reader = DesignReads::of(*model).reader] {
                auto read = std::make_shared<Document>(reader(path, stop));
                sharePointsWith(*read, *current, stop);
                return read;
            });
        design = co_await std::move(reading);
    } catch (const UserError& error) {
        failure = error.sentence();
    } catch (const Cancelled&) {
    }
    announced->cancel();
    if (!model)
        co_return;
    DesignReads::of(*model).end(key);
    // A stopped read leaves the design as it was, even when its worker finished first.
    if (stop.stop_requested())
        co_return;
    if (!design) {
        model->setLastError(couldNotOpen(failure));
        co_return;
    }
    apply(*model, std::move(*design));
}

QCoro::Task<void> DesignFiles::announceReading(QPointer<AppModel> model, QString name,
                                               std::shared_ptr<CancelToken> done)
{
    if (!model)
        co_return;
    const std::shared_ptr<Sleeper> sleeper = model->tasks().sharedSleeper();
    const bool wholeTime = co_await sleeper->sleep(readingAnnounceDelay, done);
    if (wholeTime && model && !done->isCancelled())
        model->log(QStringLiteral("Opening \u201C%1\u201D\u2026 Press Escape to stop.").arg(name));
}

void DesignFiles::replaceDesign(const QUrl& file, std::function<void()> done)
{
    readDesignThen(file, [file](AppModel& model, Document design) { applyReplacement(model, file, std::move(design)); },
                   std::move(done));
}

void DesignFiles::applyReplacement(AppModel& model, const QUrl& file, Document design)
{
    const std::optional<QString> blankPictures = tooLargePictures(design.items);
    {
        AppModel::Batch batch(model);
        model.setDocument(std::move(design));
        model.setFileURL(file);
        model.setSelection(std::nullopt);
        StackedSheets::forgetMissingSheetFilter(model);
        LayerChoice(model).adaptLayersToLaser();
        model.markDesignSaved();
    }
    if (blankPictures)
        model.setLastError(*blankPictures);
}

void DesignFiles::openPendingInstead(std::function<void()> done)
{
    const std::optional<QUrl> file = model_.pendingDesignFile();
    model_.setPendingDesignFile(std::nullopt);
    if (file)
        replaceDesign(*file, std::move(done));
    else if (done)
        done();
}

void DesignFiles::addPendingToDesign(std::function<void()> done)
{
    const std::optional<QUrl> file = model_.pendingDesignFile();
    model_.setPendingDesignFile(std::nullopt);
    if (file)
        importProject(*file, std::move(done));
    else if (done)
        done();
}

void DesignFiles::cancelPending() { model_.setPendingDesignFile(std::nullopt); }

void DesignFiles::importProject(const QUrl& file, std::function<void()> done)
{
    readDesignThen(file, [file](AppModel& model, Document imported) { applyImport(model, file, std::move(imported)); },
                   std::move(done));
}

void DesignFiles::applyImport(AppModel& model, const QUrl& file, Document imported)
{
    Document design = model.documentToEdit();

    QHash<QUuid, QUuid> layerFor;
    for (const Layer& layer : imported.layers) {
        const auto same = std::find_if(design.layers.begin(), design.layers.end(), [&](const Layer& current) {
            return current.name == layer.name && current.mode == layer.mode;
        });
        if (same != design.layers.end()) {
            layerFor.insert(layer.id, same->id);
            continue;
        }
        Layer copy = layer;
        const bool idTaken = std::any_of(design.layers.begin(), design.layers.end(),
                                         [&](const Layer& current) { return current.id == layer.id; });
        if (idTaken)
            copy.id = QUuid::createUuid();
        layerFor.insert(layer.id, copy.id);
        design.layers.push_back(std::move(copy));
    }

    QHash<QUuid, QUuid> groupFor;
    std::vector<JobItem> copies;
    copies.reserve(imported.items.size());
    for (const JobItem& item : imported.items) {
        JobItem copy = item;
        copy.id = QUuid::createUuid();
        copy.layerID = layerFor.value(item.layerID, item.layerID);
        if (item.groupID) {
            auto found = groupFor.constFind(*item.groupID);
            if (found == groupFor.constEnd()) {
                const QUuid group = QUuid::createUuid();
                found = groupFor.insert(*item.groupID, group);
                const QString key = UuidText::canonical(*item.groupID);
                if (imported.groupNames) {
                    const auto named = imported.groupNames->find(key);
                    if (named != imported.groupNames->end()) {
                        if (!design.groupNames)
                            design.groupNames.emplace();
                        (*design.groupNames)[UuidText::canonical(group)] = named->second;
                    }
                }
            }
            copy.groupID = found.value();
        }
        copies.push_back(std::move(copy));
    }
    copies = relinkingText(std::move(copies), imported.items);

    ItemIDs ids;
    for (const JobItem& copy : copies)
        ids.insert(copy.id);
    const std::size_t count = copies.size();
    const std::optional<QString> blankPictures = tooLargePictures(copies);
    design.items.insert(design.items.end(), std::make_move_iterator(copies.begin()),
                        std::make_move_iterator(copies.end()));
    if (const std::optional<DocumentJson::CountExcess> excess = DocumentJson::countExcess(design)) {
        model.setLastError(QStringLiteral("Couldn't add \u201C%1\u201D: the design would hold more than %2, more than "
                                          "Kestrelcut can work with.")
                               .arg(baseName(file), excess->amount));
        return;
    }
    {
        AppModel::Batch batch(model);
        model.setDocument(std::move(design));
        Selection(model).selectItems(ids);
    }
    model.log(QStringLiteral("Added ") + baseName(file) + QStringLiteral(": ") + QString::number(count)
               + (count == 1 ? QStringLiteral(" object.") : QStringLiteral(" objects.")));
    if (blankPictures)
        model.setLastError(*blankPictures);
}

void DesignFiles::exportSVG(const QUrl& file, bool selectionOnly)
{
    const MachineProfile& profile = model_.profile();
    std::optional<QSet<QUuid>> only;
    if (selectionOnly)
        only = Selection::selectedIDs(model_);
    const QByteArray text =
        SVGExporter::exportSVG(model_.document(), profile.workWidth, profile.workHeight, profile, only);
    if (const std::optional<QString> reason = UserFile::writeAtomically(pathOf(file), text))
        model_.setLastError(QStringLiteral("Couldn't save the SVG: ") + writeFailure(file, *reason));
}

void DesignFiles::exportGCode(const QUrl& file)
{
    model_.tasks().startCommand(writeGCode(QPointer<AppModel>(&model_), file));
}

QCoro::Task<void> DesignFiles::writeGCode(QPointer<AppModel> model, QUrl file)
{
    GCodeGenerator generator(model->profile());
    generator.overscan = 2.5;
    generator.imageScanAlongY = false;
    generator.rapidFeed = 6000;
    // A large design takes seconds to generate: the job is made and written on the thread pool
    // from a copy of the design, and the window keeps answering meanwhile.
    auto work = [generator, design = sheetFilteredDocument(*model), file] {
        const GeneratedJob job = generator.generate(design);
        if (const std::optional<QString> reason = UserFile::writeAtomically(pathOf(file), job.fileContents()))
            throw UserError(writeFailure(file, *reason));
        return std::make_pair(job.lines.size(), job.estimatedSeconds);
    };
    // Named, not a temporary inside the awaited expression: this compiler destroys such
    // temporaries of a coroutine twice.
    QCoro::Task<std::pair<std::size_t, double>> writing = runWorker(std::move(work));
    const auto [lineCount, seconds] = co_await std::move(writing);
    if (!model)
        co_return;
    model->log(QStringLiteral("Saved G-code to ") + QFileInfo(pathOf(file)).fileName() + QStringLiteral(" (")
               + QString::number(lineCount) + QStringLiteral(" lines, about ") + formatDuration(seconds) + u')');
}

void DesignFiles::chooseAndOpenFile(FileDialogs& dialogs)
{
    QPointer<AppModel> model(&model_);
    dialogs.chooseFileToOpen(openQuestion(), [model](const std::optional<QUrl>& file) {
        if (model && file)
            DesignFiles(*model).openFile(*file);
    });
}

} // namespace kc
