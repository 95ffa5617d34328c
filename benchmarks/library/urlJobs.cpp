// What the program does with the address of the page that sent the form: parse, set one parameter, print.

#include "jobs.h"
#include "percent.h"
#include "virtualText.h"
#include "zutl_url.h"

#include <boost/url.hpp>
#include <uriparser/Uri.h>

#include <array>
#include <charconv>
#include <map>

namespace {

constexpr const char* pageAddress =
    "http://admin:se%63ret@192.168.1.20:8080/html/network%20settings.html"
    "?tab=addresses&lang=en&zone=living+room&name=J%C3%B6rg%26Co&page=3&success=stopped";
constexpr const char* parameter = "success";
constexpr const char* status = "restarted";

// --- By hand ---

template <typename Text>
struct Address {
    Text scheme;
    Text user;
    Text password;
    Text host;
    int port = -1;
    Text path;
    std::map<Text, Text> parameters;
};

template <typename Text>
Text decode(std::string_view text) {
    return byhand::decodeShort<Text>(text, [](char byte) { return byte; });
}

template <typename Text>
Text decodeQuery(std::string_view text) {
    return byhand::decodeShort<Text>(text, [](char byte) { return byte == '+' ? ' ' : byte; });
}

template <typename Text>
void readAuthority(std::string_view text, Address<Text>& address) {
    const size_t at = text.find('@');
    if (at != text.npos) {
        const std::string_view information = text.substr(0, at);
        const size_t colon = information.find(':');
        address.user = decode<Text>(information.substr(0, colon));
        if (colon != information.npos)
            address.password = decode<Text>(information.substr(colon + 1));
        text.remove_prefix(at + 1);
    }
    const size_t colon = text.find(':');
    address.host = decode<Text>(text.substr(0, colon));
    if (colon != text.npos) {
        address.port = 0;
        std::from_chars(text.data() + colon + 1, text.data() + text.size(), address.port);
    }
}

template <typename Text>
void readQuery(std::string_view text, Address<Text>& address) {
    while (!text.empty()) {
        const size_t end = std::min(text.find('&'), text.size());
        const size_t equals = text.substr(0, end).find('=');
        if (equals != text.npos)
            address.parameters[decodeQuery<Text>(text.substr(0, equals))] =
                decodeQuery<Text>(text.substr(equals + 1, end - equals - 1));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

template <typename Text>
Address<Text> parseByHand(std::string_view text) {
    Address<Text> address;
    const size_t colon = text.find(':');
    if (colon != text.npos) {
        address.scheme = decode<Text>(text.substr(0, colon));
        text.remove_prefix(colon + 1);
    }
    if (text.substr(0, 2) == "//") {
        text.remove_prefix(2);
        const size_t end = std::min(text.find_first_of("/?"), text.size());
        readAuthority(text.substr(0, end), address);
        text.remove_prefix(end);
        if (text.empty())
            return address;
    }
    if (text.empty() || (text.front() != '/' && text.front() != '?'))
        return Address<Text>();
    const size_t question = std::min(text.find('?'), text.size());
    if (question > 0)
        address.path = decode<Text>(text.substr(1, question - 1));
    if (question < text.size())
        readQuery(text.substr(question + 1), address);
    return address;
}

// Which bytes a component escapes.
class Reserved {
public:
    constexpr explicit Reserved(std::string_view bytes) {
        member['%'] = true;
        for (const char byte : bytes)
            member[static_cast<unsigned char>(byte)] = true;
    }
    constexpr bool has(char byte) const { return member[static_cast<unsigned char>(byte)]; }

private:
    std::array<bool, 256> member{};
};

constexpr Reserved inScheme(":");
constexpr Reserved inUser("@:/");
constexpr Reserved inHost("@:/?");
constexpr Reserved inPath("?");
constexpr Reserved inName("=&+");
constexpr Reserved inValue("&+");

void append(std::string& text, const std::string& component, const Reserved& reserved) {
    constexpr char digits[] = "0123456789ABCDEF";
    const char* from = component.data();
    const char* const end = from + component.size();
    while (from < end) {
        const char* const plain = from;
        while (from < end && !reserved.has(*from))
            ++from;
        text.append(plain, from);
        if (from < end) {
            const unsigned char byte = static_cast<unsigned char>(*from++);
            const char escape[] = {'%', digits[byte >> 4], digits[byte & 15]};
            text.append(escape, sizeof escape);
        }
    }
}

template <typename Text>
void appendAuthority(std::string& text, const Address<Text>& address) {
    if (!address.user.empty()) {
        append(text, address.user, inUser);
        if (!address.password.empty()) {
            text += ':';
            append(text, address.password, inUser);
        }
        text += '@';
    }
    append(text, address.host, inHost);
    if (address.port >= 0) {
        std::array<char, 12> digits;
        text += ':';
        text.append(digits.data(),
                    std::to_chars(digits.data(), digits.data() + digits.size(), address.port).ptr);
    }
}

template <typename Text>
std::string printByHand(const Address<Text>& address) {
    std::string text;
    text.reserve(160);
    if (!address.scheme.empty()) {
        append(text, address.scheme, inScheme);
        text += ':';
    }
    if (!address.user.empty() || !address.host.empty() || address.port >= 0) {
        text += "//";
        appendAuthority(text, address);
    }
    if (!address.path.empty()) {
        text += '/';
        append(text, address.path, inPath);
    }
    char separator = '?';
    for (const auto& [name, value] : address.parameters) {
        text += separator;
        append(text, name, inName);
        text += '=';
        append(text, value, inValue);
        separator = '&';
    }
    return text;
}

template <typename Text>
std::string rewriteByHand(const std::string& text) {
    Address<Text> address = parseByHand<Text>(text);
    address.parameters[parameter] = status;
    return printByHand(address);
}

// --- Ours and the peers ---

zutl::String rewriteWithOurs(const zutl::String& text) {
    zutl::url address(text);
    address.parameters[parameter] = status;
    return address;
}

std::string rewriteWithBoost(const std::string& text) {
    boost::urls::url address = boost::urls::parse_uri(text).value();
    address.params().set(parameter, status);
    return std::string(address.buffer());
}

// The library sets no parameter: the list of all of them is taken apart, changed and put together again.
std::string rewriteWithUriparser(const std::string& text) {
    UriUriA address;
    bench::require(uriParseSingleUriA(&address, text.c_str(), nullptr) == URI_SUCCESS, "uriparser: no url");
    UriQueryListA* list = nullptr;
    int count = 0;
    uriDissectQueryMallocA(&list, &count, address.query.first, address.query.afterLast);
    UriQueryListA added{parameter, status, nullptr};
    UriQueryListA* item = list;
    while (item != nullptr && std::string_view(item->key) != parameter)
        item = item->next;
    const char* const former = item != nullptr ? item->value : nullptr;
    if (item != nullptr)
        item->value = status;
    else
        added.next = list;
    char* query = nullptr;
    uriComposeQueryMallocA(&query, item != nullptr ? list : &added);
    if (item != nullptr)
        item->value = former;
    uriFreeQueryListA(list);

    address.query.first = query;
    address.query.afterLast = query + std::strlen(query);
    int length = 0;
    uriToStringCharsRequiredA(&address, &length);
    std::string result(static_cast<size_t>(length) + 1, '\0');
    uriToStringA(result.data(), &address, length + 1, &length);
    result.resize(static_cast<size_t>(length) - 1); // that counts the zero byte
    std::free(query);
    uriFreeUriMembersA(&address);
    return result;
}

// They keep the parameters' order, ours sorts them; each of them means the same address.
bool sameAddress(const std::string& a, const std::string& b) {
    return rewriteByHand<std::string>(a) == rewriteByHand<std::string>(b);
}

} // namespace

void addUrlJobs(Jobs& jobs) {
    static const zutl::String text(pageAddress);
    const std::string expected = rewriteByHand<std::string>(text);
    bench::require(expected.find("success=restarted") != expected.npos, "url: by hand sets nothing");
    bench::require(rewriteWithOurs(text) == expected, "url: ours differs");
    for (const std::string& theirs : {rewriteWithBoost(text), rewriteWithUriparser(text)})
        bench::require(theirs.find("success=restarted") != theirs.npos && sameAddress(theirs, expected),
                       "url: a peer differs: " + theirs);
    jobs.push_back(
        {"url parse, set, print",
         "url",
         1,
         1.1,
         "strings and a map",
         {{bench::byHand, [] { bench::keep(rewriteByHand<std::string>(text)); }, {}},
          {bench::ours, [] { bench::keep(rewriteWithOurs(text)); }, {}},
          {byhand::withVirtualTexts, [] { bench::keep(rewriteByHand<byhand::VirtualText>(text)); }, {}},
          {"Boost.URL", [] { bench::keep(rewriteWithBoost(text)); }, {}},
          {"uriparser", [] { bench::keep(rewriteWithUriparser(text)); }, {}}}});
}
