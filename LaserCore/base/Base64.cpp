#include "LaserCore/base/Base64.h"

#include <array>

namespace kc::Base64 {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<signed char, 256> decodingTable()
{
    std::array<signed char, 256> table{};
    for (auto& entry : table)
        entry = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return table;
}

constexpr auto table = decodingTable();

} // namespace

QByteArray encode(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64Encoding);
}

std::optional<QByteArray> decode(const QByteArray& text)
{
    const qsizetype length = text.size();
    if (length % 4 != 0)
        return std::nullopt;
    if (length == 0)
        return QByteArray();

    qsizetype padding = 0;
    if (text[length - 1] == '=')
        padding = text[length - 2] == '=' ? 2 : 1;

    QByteArray out;
    out.reserve(length / 4 * 3);
    for (qsizetype i = 0; i < length; i += 4) {
        const bool lastGroup = i + 4 == length;
        const int usable = lastGroup ? 4 - static_cast<int>(padding) : 4;
        std::array<int, 4> sextets{0, 0, 0, 0};
        for (int k = 0; k < usable; ++k) {
            const int value = table[static_cast<unsigned char>(text[i + k])];
            if (value < 0)
                return std::nullopt;
            sextets[k] = value;
        }
        const unsigned triple = (unsigned(sextets[0]) << 18) | (unsigned(sextets[1]) << 12)
            | (unsigned(sextets[2]) << 6) | unsigned(sextets[3]);
        out.append(static_cast<char>((triple >> 16) & 0xFF));
        if (usable >= 3)
            out.append(static_cast<char>((triple >> 8) & 0xFF));
        if (usable == 4)
            out.append(static_cast<char>(triple & 0xFF));
        // Padding bits must be zero, so that every byte string has exactly one text.
        if (usable == 3 && (sextets[2] & 0x3) != 0)
            return std::nullopt;
        if (usable == 2 && (sextets[1] & 0xF) != 0)
            return std::nullopt;
    }
    return out;
}

} // namespace kc::Base64
