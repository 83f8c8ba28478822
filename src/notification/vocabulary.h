// The fixed vocabulary of notification reports: the resource types and health
// flags a resource report counts (with display order and colour class) and the
// report translations, one table per report language, read from the locale
// files compiled into the program.
//
// Everything here is built once, before any report runs, and only read
// afterwards, so readers take no lock.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/embedded.h"
#include "error/error.h"

namespace nurv::notification {

struct ResourceLabel {
  std::string Zh;
  std::string En;  // also the translation key
};

const std::map<std::string, ResourceLabel, std::less<>>& ResourceTypeNames();
const std::vector<std::string>& ResourceTypeOrder();
const std::map<std::string, ResourceLabel, std::less<>>& ResourceFlagNames();
const std::vector<std::string>& ResourceFlagOrder();
// "red" or "orange"; flags without a colour class are absent.
const std::map<std::string, std::string, std::less<>>& ResourceFlagColor();

// language code → key → text
using ReportTranslationTable = std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>;

// Parses one locale file per report language, in the order of
// base::ReportLanguages; a missing file or one that is not a JSON object of
// texts fails the whole table.
Result<ReportTranslationTable> ParseReportLocales(std::span<const common::EmbeddedFile> files);

// The locale files compiled into the program, "<code>.json" each.
std::span<const common::EmbeddedFile> ReportLocaleFiles();

// Loads the table from the compiled-in files. Start-up calls it and stops on
// an error; the readers below load it on first use and end the process on a
// defective build rather than show untranslated reports.
Status InitReportTranslations();
const ReportTranslationTable& ReportTranslations();

}  // namespace nurv::notification
