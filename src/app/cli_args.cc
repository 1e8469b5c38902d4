/*
 * Turns the arguments after a command's name into an Args of plain words and named options, checks
 * them against that command's entry in the table, and supplies what commands share: the data set
 * path, a single page number and JSON string literals. ReadPageText reads a page body through
 * PageStore, removes the trailer byte and, depending on the page's password field, returns the
 * text as stored, deciphered with --password, or opened with a passphrase. The last two helpers
 * cover a page that is stored but not fully indexed: the message the user sees, and a merge of the
 * index tail whose failure is only reported.
 */
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "app/cli_command.h"
#include "protect/decipher.h"
#include "protect/page_key.h"
#include "settings/program_folder.h"
#include "store/index_tail_merge.h"
#include "store/page_store.h"

namespace jb::cli {

// A flag and a valued option are both stored as name/value pairs, so this is true for either kind.
bool Args::Has(const std::string& name) const {
    return std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == name; });
}

// When an option is repeated, the first value wins; a flag gives an empty string, not nullopt.
std::optional<std::string> Args::Value(const std::string& name) const {
    for (const auto& o : options)
        if (o.first == name) return o.second;
    return std::nullopt;
}

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// "--data" always takes a value, even when `valued` leaves it out. "--" on its own and single-dash
// words such as "-x" become words. Example: {"--sort", "page", "x"} with valued {"sort"} gives
// options {("sort", "page")} and words {"x"}.
Args ParseArgs(const std::vector<std::string>& argv, const std::vector<std::string>& valued) {
    Args args;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        // "-o" is rewritten only when the command takes "output"; otherwise it stays a plain word.
        const std::string& a = argv[i] == "-o" && Contains(valued, "output") ? "--output" : argv[i];
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            std::string name = a.substr(2);
            std::string value;
            auto eq = name.find('=');
            // The name before any '=' decides whether the option takes a value, before that name
            // is cut at the '='.
            const std::string base = name.substr(0, eq);
            const bool takesValue = base == "data" || Contains(valued, base);
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
            } else if (takesValue) {
                // The next argument is taken whatever it looks like: "--password --json" sets the
                // password to "--json".
                if (i + 1 >= argv.size()) throw std::invalid_argument("--" + name + " needs a value");
                value = argv[++i];
            }
            // "--help=x" is let through, and so is "--name=" on a valued option, which gives an
            // empty value.
            if (!takesValue && name != "help" && eq != std::string::npos)
                throw std::invalid_argument("--" + name + " takes no value");
            // Covers both "--data=" and "--data ''".
            if (name == "data" && value.empty()) throw std::invalid_argument("--data needs a value");
            // Only --data is refused when repeated; other repeated options are kept, and Value
            // returns the first.
            if (name == "data" && args.Has("data")) throw std::invalid_argument("--data is given more than once");
            args.options.emplace_back(name, value);
        } else {
            args.words.push_back(a);
        }
    }
    return args;
}

// Options are checked before words, so an unknown option is reported ahead of an extra word.
// Example: with words 1 and words {"3", "4"}, the result is "4".
std::string StrayArgument(const Command& command, const Args& args) {
    for (const auto& [name, value] : args.options)
        if (name != "data" && name != "help" && !Contains(command.valued, name) && !Contains(command.flags, name))
            return "--" + name;
    if (command.words != kAnyWords && args.words.size() > static_cast<std::size_t>(command.words))
        return args.words[static_cast<std::size_t>(command.words)];
    return {};
}

std::string DataSetPath(const Args& args) {
    if (auto data = args.Value("data")) return *data;
    return jb::ProgramFolder() + "data.jb";
}

// Allowing at most 9 digits keeps std::stoi within int range (999999999 < 2^31). Leading zeros are
// accepted ("007" gives 7), and a sign is refused.
int PageNumberArgument(const Args& args) {
    if (args.words.size() != 1) throw std::invalid_argument("give exactly one page number");
    const std::string& w = args.words[0];
    if (w.empty() || w.size() > 9 || w.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("'" + w + "' is not a page number");
    return std::stoi(w);
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

namespace {

// A sealed page's rich text in `text` (which holds its stored body until then).
bool OpenSealedText(const Args& args, int n, const PageInfo& info, std::string& text, std::ostream& err) {
    // The trailer byte is still on `text` when it is handed to OpenSealedPage together with the
    // page's ID and password field.
    std::optional<protect::SecretBytes> passphrase = PassphraseOfPage(args, n);
    if (!passphrase) {
        err << "jotterbase-cli: page " << n << " is sealed: give its passphrase with --passphrase-file F\n";
        return false;
    }
    std::optional<protect::SecretBytes> opened =
        protect::OpenSealedPage(passphrase->View(), info.id, info.password, text);
    if (!opened) {
        err << "jotterbase-cli: page " << n << ": " << protect::kWrongPassphrase << "\n";
        return false;
    }
    // On failure `text` is left holding the stored body; callers must check the returned bool.
    text.assign(opened->View());
    return true;
}

}  // namespace

bool ReadPageText(const Args& args, const std::string& dataSet, int n, std::string& text, std::ostream& err) {
    PageStore store;
    PageInfo info;
    // Any status other than kStatusOk is reported by its number, and `text` is not used.
    if (unsigned status = store.ReadPageBody(dataSet, n, info, text); status != kStatusOk) {
        err << "jotterbase-cli: Error #" << status << " occurred reading page " << n << " of " << dataSet << "\n";
        return false;
    }
    // A body that comes back empty is taken to be a deleted page.
    if (text.empty()) {
        err << "jotterbase-cli: page " << n << " is deleted and has no text\n";
        return false;
    }
    if (info.password.empty()) {
        text.pop_back();  // the trailer byte
        return true;
    }
    // The sealed test sees the body with its trailer byte; on the other path the byte is removed
    // just after.
    if (protect::IsSealedPage(info.password, text)) return OpenSealedText(args, n, info, text, err);
    text.pop_back();
    auto typed = args.Value("password");
    if (!typed) {
        err << "jotterbase-cli: page " << n << " is protected: give its password with --password\n";
        return false;
    }
    // Passwords differing only in letter case open the same page.
    if (PageKey(*typed) != PageKey(info.password)) {
        err << "jotterbase-cli: wrong password for page " << n << "\n";
        return false;
    }
    // The key comes from the stored password, not the typed one; after the comparison above the
    // two keys are equal.
    text = Rc4Bytes(PageKey(info.password), text);
    return true;
}

std::string UnindexedPageMessage(int n, const std::string& id, const std::string& dataSet, const std::string& why) {
    return "jotterbase-cli: page " + std::to_string(n) + " (ID " + id + ") is stored, but its words could not be indexed (" +
           why + "); searches will not find it until 'jotterbase-cli reindex --data " + dataSet +
           "' has rebuilt the index\n";
}

// Only exceptions derived from std::exception are caught; any other exception reaches the caller.
void KeepIndexTailShort(const std::string& dataSet, std::ostream& err) {
    try {
        MergeLongIndexTail(dataSet);
    } catch (const std::exception& e) {
        err << "jotterbase-cli: the entries appended to the index file of " << dataSet
            << " could not be merged into it (" << e.what() << "); searches still find them\n";
    }
}

}  // namespace jb::cli
