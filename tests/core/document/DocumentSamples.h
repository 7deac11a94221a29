#pragma once

#include "LaserCore/document/Document.h"

#include <QUuid>

namespace kc::test {

// Fixed identifiers, so that texts written from the samples never change.
inline QUuid sampleId(int n)
{
    return QUuid(QStringLiteral("6F1C2A3B-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// A layer with every field away from its default.
inline Layer sampleLayer(int n)
{
    Layer layer;
    layer.id = sampleId(n);
    layer.name = QStringLiteral("Layer %1").arg(n);
    layer.mode = LayerMode::image;
    layer.powerPercent = 55.5;
    layer.speed = 2400;
    layer.passes = 3;
    layer.enabled = false;
    layer.lineInterval = 0.127;
    layer.dither = DitherMethod::floydSteinberg;
    layer.minPowerPercent = 12.25;
    layer.threshold = 90;
    layer.scanAngle = 45;
    layer.crossHatch = true;
    layer.bidirectional = false;
    layer.airAssist = true;
    layer.pauseAfter = true;
    layer.constantPower = true;
    return layer;
}

inline JobItem sampleItem(int n, const QUuid& layer, ItemContent content)
{
    JobItem item;
    item.id = sampleId(n);
    item.name = QStringLiteral("Item %1").arg(n);
    item.layerID = layer;
    item.content = std::move(content);
    item.x = 10;
    item.y = 20.5;
    item.width = 40;
    item.height = 30;
    return item;
}

// A design holding every kind of content and every optional field at least once.
inline Document everyFieldDocument()
{
    Document document;
    Layer plain;
    plain.id = sampleId(2);
    plain.name = QStringLiteral("Cut / score");
    plain.mode = LayerMode::line;
    plain.powerPercent = 80;
    plain.speed = 1500;
    document.layers = {sampleLayer(1), plain};

    JobItem shape = sampleItem(10, document.layers[0].id,
                               ShapeContent{{Polyline{{{0, 0}, {1, 0.5}, {-2.25, 1e-7}}, true},
                                             Polyline{{{3, 4}}, false}}});
    shape.rotation = -33.3;
    shape.flipX = true;
    shape.flipY = true;
    shape.groupID = sampleId(99);
    shape.hidden = true;
    shape.sheet = 2;
    shape.cornerRadius = 2.5;
    shape.nodes = std::vector<VectorPath>{
        VectorPath{{VectorNode({0, 0}), VectorNode({1, 1}, Point2(0.5, 1), Point2(1.5, 1), true),
                    VectorNode({2, 0}, std::nullopt, Point2(2, -1))},
                   true},
        VectorPath{{}, false}};

    ImageContent picture;
    picture.data = QByteArray("\x89PNG\r\n\x1a\n\0\xff binary", 17);
    picture.adjustments = ImageAdjustments{0.1, -0.2, 1.8, true, 0.75};
    JobItem image = sampleItem(11, document.layers[1].id, picture);
    image.clip = std::vector<Polyline>{Polyline{{{0, 0}, {1, 0}, {0.5, 1}}, true}};

    JobItem text = sampleItem(12, document.layers[0].id,
                              TextContent{QStringLiteral("Caf\u00e9 \u201Cline\u201D\nsecond \\ \"quoted\""),
                                          QStringLiteral("Helvetica-Bold")});
    text.textStyle.underline = true;
    text.textStyle.strikethrough = true;
    text.textStyle.curve = 120;
    text.textStyle.alignment = LineAlignment::right;
    text.textStyle.onPath = TextPath{Polyline{{{0, 0}, {50, 10}}, false}, 12, 0.25, -1, sampleId(10), false};

    JobItem pen = sampleItem(13, sampleId(404), ShapeContent{});
    pen.pen = PenPath{{{0, 0}, {5, 5}, {10, 0}}, true, true};
    pen.textStyle.alignment = LineAlignment::left;

    document.items = {shape, image, text, pen};
    document.sheetCount = 4;
    document.usesYourSettings = false;
    document.setGroupName(QStringLiteral("Front panel"), sampleId(99));
    return document;
}

} // namespace kc::test
