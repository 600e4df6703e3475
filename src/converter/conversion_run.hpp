// The conversion run: the banner, the language of the notice, the notice, a key, the two paths,
// the conversion pass. The program's whole life between its start-up checks and its end.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "console/screen.hpp"
#include "converter/failure_record.hpp"
#include "platform/keys.hpp"
#include "textfile/file_table.hpp"

namespace veskar::converter {

// Texts in code page 437.
inline constexpr std::array<std::string_view, 9> kBanner{
    "VESKAR 1.0 - Binkley to McMail configuration converter - (C) 2026 veskar team",
    "Referring to BINKLEY 2.59b and MCMAIL 1.0g4!",
    "With thanks to:",
    "  VESKAR  - the veskar developers, who wrote this converter",
    "  McMail  - Albert Freriks and Gordian Schuermann, who wrote McMail",
    "  Binkley - Bit Bucket Software, who wrote BinkleyTerm",
    "",
    "Read the docs!!!",
    "",
};

inline constexpr std::string_view kLanguagePrompt = "Select Language (0 = Italian, 1 = English):";

inline constexpr std::array<std::string_view, 10> kItalianNotice{
    " >>>>> ATTENZIONE <<<<<",
    "Questo programma non vuole e non pu\x95 fare in modo che semplicemente ",
    "lanciandolo, voi abbiate un setup di McMail capace di funzionare!",
    "Non \x8A cos\x8D perch\x8A sono particolarmente cornuto io, ma \x8A cos\x8D solo ed",
    "esclusivamente perch\x8A vi sono *TROPPE* cose differenti nella configurazione",
    "di Binkley e di MCMAIL!",
    "Ergo, dopo aver convertito il BINKLEY.CFG in MCMAIL1.CFG, personalmente vi",
    "consiglio *CALDAMENTE* di lanciare MCMSETUP e di verificare i campi ",
    "mancanti... (circa il 40%) In 30 minuti in tutto ritengo che avrete un ",
    "Mcmail perfettamente funzionante <grin> ;-)",
};

inline constexpr std::array<std::string_view, 8> kEnglishNotice{
    " >>>>> WARNING!!! <<<<<",
    "This program doesn't wanna and doesn't can be an 'all-doing' program!",
    "Don't you think that after using it You'll have a perfectly running",
    "MCMAIL! That's because there are *TOO MANY* different things between",
    "Binkley and MCMAIL!",
    "So, after converting BINKLEY.CFG -> MCMAIL1.CFG, you must run MCMSETUP",
    "and control for missing or wrong settings! In about 30 minutes you",
    "should have a perfectly running MCMAIL <grin> ;-)",
};

inline constexpr std::string_view kEnter = " Enter:";
inline constexpr std::string_view kSourcePrompt =
    " \xFE) Path & Name of Binkley's CFG (e.g.: \\BINK\\BINKLEY.CFG)";
inline constexpr std::string_view kTargetPrompt =
    " \xFE) Path & Name of McMail's CFG (e.g.: \\MCM\\MCMAIL1.CFG)";
inline constexpr std::string_view kPathPrompt = " : ";

// Returns after the conversion pass; every failure inside it is raised and never returns here.
// The unmatched path goes to the pass as it stands; the dialogue is the same with it or without.
// `record`, whose file part `files` records into, is told the question being asked, the source's
// path and a map entry that fails.
void conversion_run(console::Screen& screen, platform::KeySource& keys, textfile::FileTable& files,
                    std::optional<std::string_view> unmatched_path, FailureRecord& record);

}  // namespace veskar::converter
