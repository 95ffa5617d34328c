#pragma once
// The jobs of the libraries: each is done by a loop written by hand for just that job, by ours, and by peers.
// All contenders of a job are checked to give the same result before any of them is measured.

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct Contender {
    std::string name;
    std::function<void()> run;     // the whole job once; this is measured
    std::function<void()> prepare; // before each run, not measured; may be empty
};

struct Job {
    std::string name;
    double pieces; // in one run: bytes, fields, records
    std::vector<Contender> contenders;
};
using Jobs = std::vector<Job>;

inline constexpr const char* byHand = "by hand";
inline constexpr const char* ours = "ours";

// Adds a contender to the job of that name.
void addContender(Jobs& jobs, std::string_view job, Contender contender);

// Makes the compiler believe that the value is looked at.
template <typename T>
void keep(const T& value) {
    asm volatile("" : : "g"(&value) : "memory");
}

// Throws std::runtime_error if the condition does not hold.
inline void require(bool holds, const char* what) {
    if (!holds)
        throw std::runtime_error(what);
}

// Jobs on text, by hand and by ours.
void addTextJobs(Jobs& jobs);

// Jobs on containers and streams, by hand and by ours.
void addBinaryJobs(Jobs& jobs);

// Reading of settings by an application, by hand and by ours.
void addSettingsJobs(Jobs& jobs);

// The other libraries. Requires that the jobs are there.
void addTextPeers(Jobs& jobs);
void addBinaryPeers(Jobs& jobs);

// Every operation of the libraries at n and at 8 n, named "operation/n" and "operation/8n".
std::vector<Contender> growthCases();

// --- Inputs and the results that all contenders have to give ---

using PlainMap = std::map<std::string, std::string>;

inline constexpr const char* urlJob = "url parse, set, print";
inline constexpr const char* formJob = "form of 30 fields";
inline constexpr const char* settingsJob = "settings file of 30 fields, read and checked";
inline constexpr const char* percentJob = "percent-decoding";
inline constexpr const char* escapeJob = "escaping";
inline constexpr const char* unescapeJob = "unescaping";
inline constexpr const char* mapWriteJob = "map of 10 000 strings to binary";
inline constexpr const char* mapReadJob = "map of 10 000 strings from binary";
inline constexpr const char* recordWriteJob = "100 000 numbers as records, write";
inline constexpr const char* recordReadJob = "100 000 numbers as records, read";

inline constexpr int records = 100000;
inline constexpr const char* pageAddress =
    "http://admin:se%63ret@192.168.1.20:8080/html/network%20settings.html"
    "?tab=addresses&lang=en&zone=living+room&name=J%C3%B6rg%26Co&page=3&success=stopped";
inline constexpr const char* parameter = "success";
inline constexpr const char* status = "restarted";

const std::string& formText();    // 30 fields, 1 KB
const std::string& percentText(); // one byte in 50 escaped, 1 MB
const std::string& plainText();   // one byte in 20 is one of & < > ' ", 1 MB
const PlainMap& plainMap();       // 10 000 settings

std::string rewriteByHand(std::string_view url);
void decodeFormByHand(std::string_view text, PlainMap& fields);
std::string decodePercentByHand(const std::string& text);
std::string escapeByHand(const std::string& text);

} // namespace bench
