// What the contenders work on.

#include "jobs.h"

#include <cstdio>
#include <random>

namespace {

// Numbers without a pattern that a branch predictor could learn; the standard defines them.
std::mt19937 numbers;

bool oneIn(size_t times) {
    return numbers() % times == 0;
}

char oneOf(std::string_view bytes) {
    return bytes[numbers() % bytes.size()];
}

std::string letters(size_t length) {
    std::string text(length, '\0');
    for (char& byte : text)
        byte = oneOf("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.");
    return text;
}

// Returns the text with an escape in place of one in `times` bytes.
std::string withEscapes(std::string_view text, size_t times) {
    std::string result;
    for (const char byte : text) {
        char escape[4] = {byte};
        if (oneIn(times))
            std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned int>(oneOf("/&=?%+<>")));
        result += escape;
    }
    return result;
}

// A third of the values is empty or short, the others have up to 30 bytes.
std::string value() {
    return letters(numbers() % (oneIn(3) ? 5 : 31));
}

// The names are in no order.
std::string form(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += "&Setting_" + std::to_string(100000 + i * 7919 % count) + "_Zone=" + withEscapes(value(), 20);
    return text.substr(1);
}

std::string withMarkup(std::string text) {
    for (char& byte : text)
        byte = oneIn(20) ? oneOf("&<>'\"") : byte;
    return text;
}

} // namespace

const NamedTexts forms{{"form of 30 fields", form(30)}, {"form of 20 000 fields", form(20000)}};
const NamedTexts percentTexts{{"percent-decoding, 2 % escapes", withEscapes(letters(1 << 20), 50)},
                              {"percent-decoding, 20 % escapes", withEscapes(letters(1 << 20), 5)}};
const std::string pageAddress =
    "http://admin:se%63ret@192.168.1.20:8080/html/network%20settings.html"
    "?tab=addresses&lang=en&zone=living+room&name=J%C3%B6rg%26Co&page=3&success=stopped";
const std::string plainText = withMarkup(letters(1 << 20));
const PlainList plainList = [] {
    PlainList values(10000);
    for (std::string& each : values)
        each = value();
    return values;
}();
const PlainMap plainMap = [] {
    PlainMap map; // made in order: the nodes follow one another in memory, as ours do
    for (const std::string& each : plainList)
        map.emplace_hint(map.end(), "setting_" + std::to_string(100000 + map.size()), each);
    return map;
}();
