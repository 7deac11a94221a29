/*
 * Builds the left column once and then keeps it in step with the model. The constructor lays out
 * the widgets and ties refresh() to a set of model fields; each refresh updates the material
 * picker, matches the layer rows to the design by layer id and shows or hides the optional parts.
 * Rows grow in a cycle: refreshRows builds up to shownRows_, placeUnbuiltRoom reserves height for
 * the rest, and a zero timer leads to buildRowsInView, which raises the limit and calls
 * refreshRows again. Rows hold closures that look their layer up by id, so they stay valid when
 * layers move.
 */
#include "app/ui/panels/SidebarView.h"

#include "app/model/canvas/LayerColors.h"
#include "app/model/core/Defaults.h"
#include "app/model/designs/MaterialChoice.h"
#include "app/model/designs/StarterDesigns.h"
#include "app/model/editing/BurnModes.h"
#include "app/model/editing/LayerChoice.h"
#include "app/model/lasers/MaterialPresets.h"
#include "app/model/panels/LayerRowValues.h"
#include "app/model/photo/PhotoEditing.h"
#include "app/ui/editing/SheetsSection.h"
#include "app/ui/lasers/MyPresetButtons.h"
#include "app/ui/lasers/SaveMyPresetPopover.h"
#include "app/ui/panels/LayerRow.h"
#include "app/ui/panels/ObjectList.h"
#include "app/ui/shell/Artwork.h"
#include "app/ui/shell/Icons.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QMessageBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace kc {

namespace {

using Field = AppModel::Field;

// Paints the row's rounded plate.
class RowFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

SidebarView::SidebarView(AppModel& model, QWidget* parent) : QScrollArea(parent), model_(model)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* logo = new QLabel(content);
    logo->setFixedSize(34, 34);
    logo->setPixmap(Artwork::applicationIcon().pixmap(34, 34));
    header->addWidget(logo);
    auto* title = new QLabel(QStringLiteral("Kestrelcut"), content);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(17 * 0.75 * 1.33);
    titleFont.setWeight(QFont::Black);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    column->addLayout(header);
    column->addSpacing(6);

    // Material.
    auto* material = new QVBoxLayout;
    material->setSpacing(4);
    material->addWidget(PanelKit::heading(QStringLiteral("MATERIAL"), content));
    picker_ = new QComboBox(content);
    picker_->setAccessibleName(QStringLiteral("Material"));
    picker_->setToolTip(materialHelp);
    // activated fires for the user's choice and not for setCurrentIndex, so refresh can move the
    // selection without writing to the model.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= pickerValues_.size())
            return;
        const QString value = pickerValues_.at(index);
        // The empty value belongs to the first entry, "Choose…", and clears the material.
        MaterialChoice(model_).chooseMaterial(value.isEmpty() ? std::nullopt : std::optional<QString>(value));
    });
    material->addWidget(picker_);
    marksLight_ = PanelKit::note(QStringLiteral("Marks light: photos burn as a negative."),
                                 PanelKit::smallCaptionFont(font()), content);
    material->addWidget(marksLight_);
    presets_ = new MyPresetButtons(model_, content);
    material->addWidget(presets_);
    column->addLayout(material);
    column->addSpacing(8);

    // Layers header.
    layersHeader_ = new QWidget(content);
    auto* layersRow = new QHBoxLayout(layersHeader_);
    layersRow->setContentsMargins(0, 0, 0, 0);
    layersRow->addWidget(PanelKit::heading(QStringLiteral("LAYERS"), layersHeader_));
    layersRow->addStretch(1);
    addLayer_ = new QToolButton(layersHeader_);
    addLayer_->setIcon(Icons::named(u"plus"));
    addLayer_->setAutoRaise(true);
    addLayer_->setPopupMode(QToolButton::InstantPopup);
    addLayer_->setToolTip(QStringLiteral("Add a layer with its own power and speed"));
    addLayer_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* addMenu = new QMenu(addLayer_);
    addMenu->addAction(QStringLiteral("Engrave (fill)"), this, [this] { LayerChoice(model_).addLayer(LayerMode::fill); });
    addMenu->addAction(QStringLiteral("Cut / score (line)"), this,
                       [this] { LayerChoice(model_).addLayer(LayerMode::line); });
    addMenu->addAction(QStringLiteral("Photo (shading)"), this,
                       [this] { LayerChoice(model_).addLayer(LayerMode::image); });
    addMenu->addSeparator();
    guideEntry_ = addMenu->addAction(QStringLiteral("Guide (never burns)"), this,
                                     [this] { BurnModes(model_).layerForBurnAs(BurnAs::guide); });
    addLayer_->setMenu(addMenu);
    layersRow->addWidget(addLayer_);
    column->addWidget(layersHeader_);
    column->addWidget(PanelKit::note(
        QStringLiteral("Text and shapes burn on Engrave, outlines and cuts on Cut / score, photos on Photo. The app "
                       "picks for you; empty layers are skipped."),
        PanelKit::smallCaptionFont(font()), content));

    rowsColumn_ = new QVBoxLayout;
    rowsColumn_->setSpacing(10);
    column->addLayout(rowsColumn_);
    // Sits directly below the rows column, so the reserved height always follows the last built
    // row.
    unbuiltRoom_ = new QWidget(content);
    unbuiltRoom_->setFixedHeight(0);
    unbuiltRoom_->hide();
    column->addWidget(unbuiltRoom_);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scheduleRowsInView(); });

    sheets_ = new SheetsSection(model_, content);
    column->addWidget(sheets_);

    auto* objectsHeading = PanelKit::heading(QStringLiteral("OBJECTS"), content);
    column->addSpacing(8);
    column->addWidget(objectsHeading);
    QFont callout = font();
    callout.setPointSizeF(std::max(8.0, font().pointSizeF() - 0.5));
    hint_ = PanelKit::note(QStringLiteral("Use + to add text, a photo or a shape."), callout, content);
    column->addWidget(hint_);
    objects_ = new ObjectList(model_, content);
    column->addWidget(objects_);
    column->addStretch(1);
    setWidget(content);

    refresh_ = new PanelKit::Refresh(model_,
                                     {Field::document, Field::material, Field::myMaterials, Field::laserWatts,
                                      Field::profile, Field::tourStop, Field::selection, Field::extraSelection},
                                     [this] { refresh(); }, this);
    // Called directly rather than scheduled, so the picker and the first rows exist when the
    // constructor returns. It uses the widgets made above and must stay last.
    refresh();
}

// takeWidget passes ownership of the content to this destructor, so the rows die while rows_,
// model_ and the other members still exist. Left to the base class, they would be destroyed after
// those members.
SidebarView::~SidebarView()
{
    // The rows write through this sidebar; they go first.
    delete takeWidget();
}

// Existing sheets keep the section in view with the setting off: off with 2 sheets shows it, off
// with 0 or no count hides it.
bool SidebarView::showsSheets(bool sheetsEnabled, const std::optional<int>& sheetCount)
{
    return sheetsEnabled || (sheetCount && *sheetCount > 0);
}

void SidebarView::refresh()
{
    const Document& design = model_.document();
    // Comes first because the index looked up below refers to the rebuilt list.
    rebuildPicker();
    const std::optional<QString>& material = model_.material();
    // No material selects "Choose…" at 0. A material missing from the list gives -1, which leaves
    // the picker without a current entry. A name both saved and built in resolves to its starred
    // entry, the first match.
    const int current = material ? int(pickerValues_.indexOf(*material)) : 0;
    // An open list keeps its current entry, so it does not jump while the user is choosing.
    if (picker_->currentIndex() != current && !picker_->view()->isVisible())
        picker_->setCurrentIndex(current);
    const bool light = material && MaterialPresets::marksLight(model_, material);
    // Asks for visibility relative to the sidebar, because isVisible() is false for every child
    // while the sidebar itself is hidden and the comparison would then mislead.
    if (marksLight_->isVisibleTo(this) != light)
        marksLight_->setVisible(light);

    bool hasGuide = false;
    for (const Layer& layer : design.layers)
        hasGuide = hasGuide || LayerRowValues::isGuide(layer);
    guideEntry_->setEnabled(!hasGuide);

    refreshRows();

    const bool sheets = showsSheets(model_.defaults().boolValue(QStringLiteral("sheetsEnabled")), design.sheetCount);
    if (sheets_->isVisibleTo(this) != sheets)
        sheets_->setVisible(sheets);
    const bool empty = design.items.empty();
    if (hint_->isVisibleTo(this) != empty)
        hint_->setVisible(empty);
    objects_->refresh();
}

void SidebarView::rebuildPicker()
{
    const QStringList saved = MaterialPresets::savedMaterialsForLaser(model_);
    const QStringList builtIn = StarterDesigns::builtInMaterialNames(model_);
    QStringList identity = saved;
    // The divider makes the split between the lists count: A saved with B built in differs from
    // both saved, though the names and their order are the same.
    identity.append(QStringLiteral("\n"));
    identity.append(builtIn);
    // An open list is never rebuilt under the user's pointer; it catches up at the next refresh.
    if (identity == pickerIdentity_ || picker_->view()->isVisible())
        return;
    pickerIdentity_ = identity;
    // Clearing and refilling moves the current index; listeners must not take that for a choice.
    // The caller sets the right index afterwards.
    const QSignalBlocker quiet(picker_);
    picker_->clear();
    pickerValues_.clear();
    picker_->addItem(QStringLiteral("Choose…"));
    pickerValues_.append(QString());
    for (const QString& name : saved) {
        picker_->addItem(QStringLiteral("★ ") + name);
        pickerValues_.append(name);
    }
    if (!saved.isEmpty()) {
        picker_->insertSeparator(picker_->count());
        // The separator takes an index in the picker, so the values need an entry for it too. With
        // two saved materials the divider is at 3 and the first built-in name at 4 in both lists.
        pickerValues_.append(QString(QChar(0))); // never a material's name
    }
    for (const QString& name : builtIn) {
        picker_->addItem(name);
        pickerValues_.append(name);
    }
}

void SidebarView::refreshRows()
{
    const Document& design = model_.document();
    const std::vector<MaterialPreset> presets = MaterialPresets::materialPresets(model_);
    const QHash<QUuid, QColor> colors = LayerColors::assignLayerColors(design.layers);
    QSet<QUuid> present;
    // With 40 layers and a limit of 24, this builds 24 rows and reports 16 as unbuilt at the end.
    const int built = std::min(int(design.layers.size()), shownRows_);
    for (int position = 0; position < built; ++position) {
        const Layer& layer = design.layers[std::size_t(position)];
        present.insert(layer.id);
        // The row's copy of its layer, for when the design no longer holds it.
        auto copy = std::make_shared<Layer>(layer);
        LayerRow::Inputs inputs;
        const QUuid id = layer.id;
        inputs.read = [this, id, copy] {
            if (const std::optional<Layer> found = model_.document().layer(id))
                return *found;
            return *copy;
        };
        // Edits a copy of the document and replaces the layer with the matching id. If the layer
        // has been deleted meanwhile, nothing matches and setDocument is not called.
        inputs.write = [this, id](Layer changed) {
            Document next = model_.documentToEdit();
            for (Layer& l : next.layers) {
                if (l.id == id) {
                    l = std::move(changed);
                    model_.setDocument(next);
                    return;
                }
            }
        };
        inputs.maxFeed = model_.profile().maxFeed;
        inputs.color = colors.value(id, LayerColors::layerColor(layer, design.layers));
        inputs.presets = presets;
        inputs.onPreset = [this, id](const MaterialPreset& preset) { presetChosen(id, preset); };
        LayerRow* row = rows_.value(id);
        if (row) {
            row->update(std::move(inputs));
        } else {
            // widget() is the content set in the constructor, which is why setWidget has to
            // precede the first refresh there.
            auto* frame = new RowFrame(widget());
            auto* inside = new QVBoxLayout(frame);
            inside->setContentsMargins(10, 10, 10, 10);
            row = new LayerRow(std::move(inputs), frame);
            inside->addWidget(row);
            frame->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(frame, &QWidget::customContextMenuRequested, this,
                    [this, frame, id](const QPoint& at) { layerMenu(id)->popup(frame->mapToGlobal(at)); });
            rows_.insert(id, row);
            frames_.insert(id, frame);
        }
        QWidget* frame = frames_.value(id);
        // Positions before this one are already right, so only misplaced frames move. When A, B, C
        // becomes C, A, B, only C is moved. Frames of dropped layers are pushed behind and removed
        // below.
        if (rowsColumn_->indexOf(frame) != position) {
            rowsColumn_->removeWidget(frame);
            rowsColumn_->insertWidget(position, frame);
        }
    }
    // Only layers within the built range are in present, so one moved beyond it also loses its row
    // and gets a new one when its turn comes.
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        QWidget* frame = frames_.take(it.key());
        rowsColumn_->removeWidget(frame);
        // Hidden at once, since the deferred deletion would otherwise leave the frame on show
        // until the event loop runs.
        frame->hide();
        // Later: the removal may come from a click inside the row.
        frame->deleteLater();
        it = rows_.erase(it);
    }
    placeUnbuiltRoom(int(design.layers.size()) - built);
}

void SidebarView::placeUnbuiltRoom(int unbuilt)
{
    // Room for the rows not built yet, as tall as they will about be, so that the scroll bar
    // tells the length of the list; the rows are built once it scrolls into view.
    const int rowHeight = frames_.isEmpty() ? 160 : frames_.begin().value()->sizeHint().height();
    // The 10 matches the spacing of the rows column: 16 rows of height 150 need 16 * 160 = 2560.
    // The product is taken in 64 bits and capped, which keeps a huge layer count from overflowing
    // int or passing Qt's widget size limit.
    const int room = unbuilt <= 0 ? 0 : int(std::min<qint64>(qint64(unbuilt) * (rowHeight + 10), 1'000'000));
    unbuiltRoom_->setFixedHeight(room);
    unbuiltRoom_->setVisible(room > 0);
    // Asks again after every batch, so building goes on without any scrolling until the room
    // leaves the viewport or no layers remain.
    if (room > 0)
        scheduleRowsInView();
}

void SidebarView::scheduleRowsInView()
{
    if (rowsScheduled_ || !unbuiltRoom_->isVisibleTo(this))
        return;
    rowsScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Reset before building, because the refresh inside asks for the next batch through this
        // same flag; still set, it would drop that request and the chain would stop.
        rowsScheduled_ = false;
        buildRowsInView();
    });
}

void SidebarView::buildRowsInView()
{
    // A hidden sidebar builds nothing more; a later refresh or scroll starts the check again.
    if (!unbuiltRoom_->isVisibleTo(this) || !isVisible())
        return;
    // Mapping to the viewport takes the scroll offset into account. In a viewport 600 high, room
    // starting at 900 is out of view; after scrolling by 500 it starts at 400 and counts as
    // showing.
    const QRect room(unbuiltRoom_->mapTo(viewport(), QPoint()), unbuiltRoom_->size());
    if (!room.intersects(viewport()->rect()))
        return;
    // The limit goes 24, 36, 48 and never shrinks. It may pass the number of layers, which
    // refreshRows caps.
    shownRows_ += rowsPerTurn;
    refreshRows();
}

// Null for a layer whose row is not built yet, as well as for an unknown id.
QWidget* SidebarView::rowFrame(const QUuid& layer) const { return frames_.value(layer); }

QMenu* SidebarView::layerMenu(const QUuid& layer)
{
    auto* menu = new QMenu(this);
    // Each request makes a new menu, which deletes itself on closing; one that is never shown
    // lives until the sidebar goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu->addAction(QStringLiteral("Delete layer"), this,
                                      [this, layer] { BurnModes(model_).deleteLayer(layer); });
    // Keeps the last layer from being deleted. The count is taken when the menu is made, not when
    // the entry is chosen.
    remove->setEnabled(model_.document().layers.size() >= 2);
    return menu;
}

void SidebarView::presetChosen(const QUuid& layer, const MaterialPreset& preset)
{
    // Passes the answer either way, so a preset for a material that does not mark light sends
    // false for this layer instead of leaving an earlier setting alone.
    PhotoEditing(model_).setPicturesInverted(MaterialPresets::marksLight(model_, preset.material), layer);
}

} // namespace kc
