#include "app/model/designs/DesignArtwork.h"

#include "LaserCore/imaging/GrayBitmap.h"

namespace kc {

namespace {

std::optional<QByteArray> readablePicture(const ResourceLookup& resources)
{
    std::optional<QByteArray> data = resources.read(DesignArtwork::sampleResource);
    if (!data || !GrayBitmap::pixelSize(*data))
        return std::nullopt;
    return data;
}

} // namespace

DesignArtwork DesignArtwork::application()
{
    return DesignArtwork{ResourceLookup::application(), [] {
                             static const std::optional<QByteArray> sample =
                                 readablePicture(ResourceLookup::application());
                             return sample;
                         }};
}

DesignArtwork DesignArtwork::from(ResourceLookup resources)
{
    DesignArtwork artwork{resources, {}};
    artwork.samplePicture = [resources = std::move(resources)] { return readablePicture(resources); };
    return artwork;
}

} // namespace kc
