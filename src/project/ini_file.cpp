#include "project/ini_file.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

// The reader is our own rather than a general INI library: a library's
// ordered maps made every section and key cost log n look-ups among scattered
// heap nodes, and import of a domain file of 100,000 objects grew faster than
// its size. Here entries lie in arrays in file order, names and values are
// views of the loaded text, and hashed indexes find them.

namespace dorirav {

namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsCommentStart(char c) { return c == ';' || c == '#'; }
char Lower(char c) { return (c < 'A' || c > 'Z') ? c : static_cast<char>(c - 'A' + 'a'); }

std::string_view LeftTrimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

std::string_view Trimmed(std::string_view text) {
    text = LeftTrimmed(text);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool SameIgnoringCase(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i)
        if (Lower(left[i]) != Lower(right[i])) return false;
    return true;
}

// A key of the process, so that no file can be made whose names all fall
// together in the indexes; what is read and written never depends on it.
std::uint32_t ProcessHashKey() {
    static const std::uint32_t key = std::random_device{}();
    return key;
}

// FNV-1a over the bytes with ASCII letters folded, started from `seed` and
// the process's key, then mixed so that the low bits the table uses depend
// on every byte.
std::uint32_t FoldedHash(std::string_view name, std::uint32_t seed) {
    std::uint32_t hash = (2166136261u ^ ProcessHashKey()) ^ (seed * 0x9E3779B1u);
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(Lower(c));
        hash *= 16777619u;
    }
    hash ^= hash >> 16;
    hash *= 0x85EBCA6Bu;
    hash ^= hash >> 13;
    hash *= 0xC2B2AE35u;
    hash ^= hash >> 16;
    return hash;
}

// Positions of entries found by hash, with linear probing. Each slot keeps
// its entry's hash, so that growing never looks at the entries themselves.
class HashIndex {
public:
    // The position filed under `hash` for which `matches` holds, or kNone.
    template <class Matches>
    std::uint32_t Find(std::uint32_t hash, Matches matches) const {
        if (slots_.empty()) return kNone;
        for (std::size_t at = hash & Mask();; at = (at + 1) & Mask()) {
            const Slot& slot = slots_[at];
            if (slot.position == kNone) return kNone;
            if (slot.hash == hash && matches(slot.position)) return slot.position;
        }
    }

    void Insert(std::uint32_t hash, std::uint32_t position) {
        if ((used_ + 1) * 2 > slots_.size()) Grow();
        Place({hash, position});
        ++used_;
    }

    // The position filed under `hash` for which `matches` holds; when there
    // is none, `position` is filed there and returned. One probe for both.
    template <class Matches>
    std::uint32_t FindOrInsert(std::uint32_t hash, std::uint32_t position, Matches matches) {
        if ((used_ + 1) * 2 > slots_.size()) Grow();
        std::size_t at = hash & Mask();
        for (; slots_[at].position != kNone; at = (at + 1) & Mask())
            if (slots_[at].hash == hash && matches(slots_[at].position)) return slots_[at].position;
        slots_[at] = {hash, position};
        ++used_;
        return position;
    }

    // Calls `visit` with the hash of every position filed.
    template <class Visit>
    void ForEachHash(Visit visit) const {
        for (const Slot& slot : slots_)
            if (slot.position != kNone) visit(slot.hash);
    }

    // Room for `entries` without growing.
    void Reserve(std::size_t entries) {
        std::size_t size = 16;
        while (size < entries * 2) size *= 2;
        if (size > slots_.size()) Grow(size);
    }

    void Erase(std::uint32_t hash, std::uint32_t position) {
        std::size_t hole = hash & Mask();
        while (slots_[hole].position != position) hole = (hole + 1) & Mask();
        // Slots further along the probe move back into the hole unless their
        // home lies after it, so that no later search stops short at it.
        for (std::size_t at = (hole + 1) & Mask(); slots_[at].position != kNone; at = (at + 1) & Mask()) {
            const std::size_t fromHome = (at - (slots_[at].hash & Mask())) & Mask();
            if (fromHome >= ((at - hole) & Mask())) {
                slots_[hole] = slots_[at];
                hole = at;
            }
        }
        slots_[hole] = Slot{};
        --used_;
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t position = kNone;
    };

    std::size_t Mask() const { return slots_.size() - 1; }

    void Place(Slot slot) {
        std::size_t at = slot.hash & Mask();
        while (slots_[at].position != kNone) at = (at + 1) & Mask();
        slots_[at] = slot;
    }

    void Grow() { Grow(std::max<std::size_t>(16, slots_.size() * 2)); }

    void Grow(std::size_t size) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(size, Slot{});
        for (const Slot& slot : old)
            if (slot.position != kNone) Place(slot);
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// Two bits for each name of a set, picked by the name's hash: a name whose
// two bits are not both set is not in the set. At sixteen bits or more for
// each name the filter is a small fraction of the hashed index, and stays in
// the cache where the index does not, so that asking after the many names a
// file lacks (a section for each object that has none) costs no miss.
class NameFilter {
public:
    bool MayHold(std::uint32_t hash) const {
        if (words_.empty()) return false;
        const auto [first, second] = Bits(hash);
        return (words_[first / 64] >> (first % 64) & 1) != 0 && (words_[second / 64] >> (second % 64) & 1) != 0;
    }

    // Room for `names` names; an empty filter to which every name is then
    // added again.
    void Resize(std::size_t names) {
        std::size_t bits = 1024;
        while (bits < names * 16) bits *= 2;
        words_.assign(bits / 64, 0);
        count_ = 0;
    }

    bool Full() const { return (count_ + 1) * 16 > words_.size() * 64; }

    void Add(std::uint32_t hash) {
        const auto [first, second] = Bits(hash);
        words_[first / 64] |= std::uint64_t{1} << (first % 64);
        words_[second / 64] |= std::uint64_t{1} << (second % 64);
        ++count_;
    }

private:
    std::pair<std::size_t, std::size_t> Bits(std::uint32_t hash) const {
        const std::size_t mask = words_.size() * 64 - 1;
        return {hash & mask, (hash * 0x9E3779B1u ^ (hash >> 16)) & mask};
    }

    std::vector<std::uint64_t> words_;
    std::size_t count_ = 0;
};

// Text written after the load, kept in blocks that never move, so that views
// of it stay valid.
class TextArena {
public:
    std::string_view Keep(std::string_view text) {
        if (text.empty()) return {};
        if (text.size() > room_) {
            const std::size_t size = std::max(kBlockSize, text.size());
            blocks_.push_back(std::make_unique<char[]>(size));
            next_ = blocks_.back().get();
            room_ = size;
        }
        std::memcpy(next_, text.data(), text.size());
        const std::string_view kept(next_, text.size());
        next_ += text.size();
        room_ -= text.size();
        return kept;
    }

private:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    std::size_t room_ = 0;
};

constexpr std::string_view kLineBreaks("\r\n\0", 3);

// A line that opens a section header and never closes it.
bool IsUnclosedHeader(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" \t");
    return start != std::string_view::npos && line[start] == '[' &&
           line.find(']', start) == std::string_view::npos;
}

// The lines of a text, split at CR LF, LF, lone CR or NUL. A line that opens
// a section header and never closes it is passed over, as if absent.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) { Next(); }

    bool AtEnd() const { return atEnd_; }
    std::string_view Line() const { return line_; }

    void Next() {
        do {
            if (start_ > text_.size()) {
                atEnd_ = true;
                return;
            }
            const std::size_t end = text_.find_first_of(kLineBreaks, start_);
            line_ = text_.substr(start_, end == std::string_view::npos ? end : end - start_);
            if (end == std::string_view::npos) {
                start_ = text_.size() + 1;
            } else {
                const bool crLf = text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n';
                start_ = end + (crLf ? 2 : 1);
            }
        } while (IsUnclosedHeader(line_));
    }

private:
    std::string_view text_;
    std::string_view line_;
    std::size_t start_ = 0;
    bool atEnd_ = false;
};

constexpr std::string_view kUtf8Signature = "\xEF\xBB\xBF";

}  // namespace

struct IniFile::Store {
    struct SectionEntry {
        std::string_view name;
        std::uint32_t comment;  // in `comments`, or kNone
        std::uint32_t firstKey = kNone;
        std::uint32_t lastKey = kNone;
        std::uint32_t keyCount = 0;  // erased ones too
        // The highest number a key of the section was spelled as, or kNone.
        std::uint32_t highestNumber = kNone;
        // The first of the keys at the end of an indexed section that are not
        // yet in keyIndex, or kNone: they are filed when the section is next
        // searched.
        mutable std::uint32_t firstUnfiled = kNone;
        bool erased = false;
    };
    struct KeyEntry {
        std::string_view name;
        std::string_view value;
        std::uint32_t section;
        std::uint32_t comment;
        std::uint32_t next = kNone;  // the section's next key
        bool erased = false;
    };

    // The text last loaded, handed back while nothing has changed. Names and
    // values read from it are views of it. It is `owned` unless the text
    // was lent by LoadView.
    std::string owned;
    std::string_view text;
    TextArena written;
    // The comment lines at the top of the text, joined by LF; empty for none.
    std::string fileComment;
    // The comment lines before a section or key, joined by LF.
    std::vector<std::string> comments;
    // In the order they were read and then added; erased entries stay, out
    // of the indexes, so that positions hold.
    std::vector<SectionEntry> sections;
    std::vector<KeyEntry> keys;
    HashIndex sectionIndex;
    // The names of the sections in sectionIndex, and of some erased since.
    NameFilter sectionFilter;
    // The keys of sections with many, filed under the key's name and its
    // section's position. A few keys are found faster by looking at each:
    // they lie side by side, where a hashed look-up would miss the cache.
    mutable HashIndex keyIndex;
    static constexpr std::uint32_t kIndexedKeyCount = 8;

    bool KeysIndexed(std::uint32_t section) const { return sections[section].keyCount >= kIndexedKeyCount; }

    static std::uint32_t SectionHash(std::string_view name) { return FoldedHash(name, 0); }
    static std::uint32_t KeyHash(std::uint32_t section, std::string_view name) {
        return FoldedHash(name, section + 1);
    }

    // The number a key is spelled as in its one decimal form: digits with
    // no leading zero, at most nine of them.
    static std::optional<std::uint32_t> KeyNumber(std::string_view name) {
        if (name.empty() || name.size() > 9 || (name.front() == '0' && name.size() > 1)) return std::nullopt;
        std::uint32_t number = 0;
        for (const char c : name) {
            if (c < '0' || c > '9') return std::nullopt;
            number = number * 10 + static_cast<std::uint32_t>(c - '0');
        }
        return number;
    }

    std::uint32_t FindSection(std::string_view name) const {
        const std::uint32_t hash = SectionHash(name);
        if (!sectionFilter.MayHold(hash)) return kNone;
        return sectionIndex.Find(hash, [&](std::uint32_t at) { return SameIgnoringCase(sections[at].name, name); });
    }

    // Files a section just added to the index in the filter, which when
    // full is made anew, twice as large, from the hashes the index keeps.
    void FilterSection(std::uint32_t hash) {
        if (!sectionFilter.Full()) {
            sectionFilter.Add(hash);
            return;
        }
        sectionFilter.Resize(sections.size() * 2);
        sectionIndex.ForEachHash([this](std::uint32_t filed) { sectionFilter.Add(filed); });
    }

    // Puts the keys of the section that are not yet in keyIndex there.
    void FileKeys(std::uint32_t section) const {
        const SectionEntry& entry = sections[section];
        for (std::uint32_t key = entry.firstUnfiled; key != kNone; key = keys[key].next)
            if (!keys[key].erased) keyIndex.Insert(KeyHash(section, keys[key].name), key);
        entry.firstUnfiled = kNone;
    }

    std::uint32_t FindKey(std::uint32_t section, std::string_view name) const {
        if (section == kNone) return kNone;
        if (KeysIndexed(section)) {
            FileKeys(section);
            return keyIndex.Find(KeyHash(section, name), [&](std::uint32_t at) {
                return keys[at].section == section && SameIgnoringCase(keys[at].name, name);
            });
        }
        for (std::uint32_t key = sections[section].firstKey; key != kNone; key = keys[key].next)
            if (!keys[key].erased && SameIgnoringCase(keys[key].name, name)) return key;
        return kNone;
    }

    const std::string_view* Value(std::string_view section, std::string_view key) const {
        const std::uint32_t found = FindKey(FindSection(Trimmed(section)), Trimmed(key));
        return found == kNone ? nullptr : &keys[found].value;
    }

    // The section of that name, added last with `comment` if absent.
    std::uint32_t AddSection(std::string_view name, std::uint32_t comment) {
        const auto position = static_cast<std::uint32_t>(sections.size());
        const std::uint32_t hash = SectionHash(name);
        const std::uint32_t found = sectionIndex.FindOrInsert(hash, position, [&](std::uint32_t at) {
            return SameIgnoringCase(sections[at].name, name);
        });
        if (found == position) {
            sections.push_back({name, comment});
            FilterSection(hash);
        }
        return found;
    }

    // Sets the key's value; a key not yet in the section is added last with
    // `comment`, a known one keeps its place, spelling and comment.
    void SetValue(std::uint32_t section, std::string_view name, std::string_view value, std::uint32_t comment) {
        const auto position = static_cast<std::uint32_t>(keys.size());
        SectionEntry& owner = sections[section];
        // A key spelled as a number above that of every key of its section
        // before it is new there, as no other spelling names that number.
        // The records of a domain file are numbered so; their keys are not
        // looked for, and join the index only if the section is searched.
        const std::optional<std::uint32_t> number = KeyNumber(name);
        const bool provenNew = number && (owner.highestNumber == kNone || *number > owner.highestNumber);
        if (provenNew) {
            owner.highestNumber = *number;
        } else {
            const std::uint32_t found =
                KeysIndexed(section)
                    ? (FileKeys(section), keyIndex.FindOrInsert(KeyHash(section, name), position, [&](std::uint32_t at) {
                          return keys[at].section == section && SameIgnoringCase(keys[at].name, name);
                      }))
                    : FindKey(section, name);
            if (found != kNone && found != position) {
                keys[found].value = value;
                return;
            }
        }
        keys.push_back({name, value, section, comment});
        (owner.lastKey == kNone ? owner.firstKey : keys[owner.lastKey].next) = position;
        owner.lastKey = position;
        if (++owner.keyCount == kIndexedKeyCount)
            owner.firstUnfiled = owner.firstKey;
        else if (provenNew && KeysIndexed(section) && owner.firstUnfiled == kNone)
            owner.firstUnfiled = position;
    }

    void EraseKey(std::uint32_t key) {
        KeyEntry& entry = keys[key];
        if (KeysIndexed(entry.section)) {
            FileKeys(entry.section);
            keyIndex.Erase(KeyHash(entry.section, entry.name), key);
        }
        entry.erased = true;
    }

    void EraseSection(std::uint32_t section) {
        for (std::uint32_t key = sections[section].firstKey; key != kNone; key = keys[key].next)
            if (!keys[key].erased) EraseKey(key);
        sectionIndex.Erase(SectionHash(sections[section].name), section);
        sections[section].erased = true;
    }

    template <class Visit>
    void ForEachKey(std::uint32_t section, Visit visit) const {
        for (std::uint32_t key = sections[section].firstKey; key != kNone; key = keys[key].next)
            if (!keys[key].erased) visit(keys[key]);
    }

    void Parse();
    std::uint32_t ReadComment(LineReader& lines);
    std::string Write() const;
};

// Blank lines are skipped; a comment goes with the section or key that
// follows it (lines that are neither in between do not part them), and is
// dropped when that section or key was met before. Keys before the first
// header belong to the section without a name.
void IniFile::Store::Parse() {
    std::string_view content(text);
    if (content.starts_with(kUtf8Signature)) content.remove_prefix(kUtf8Signature.size());
    // Each line holds at most one section or key: room for them all at once
    // spares copying the arrays and the indexes as they grow.
    const auto lineCount = static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
    sections.reserve(lineCount / 4);
    keys.reserve(lineCount);
    sectionIndex.Reserve(lineCount / 4);
    sectionFilter.Resize(lineCount / 4);
    keyIndex.Reserve(lineCount / 2);
    LineReader lines(content);
    for (; !lines.AtEnd() && !lines.Line().empty() && IsCommentStart(lines.Line().front()); lines.Next()) {
        if (!fileComment.empty()) fileComment += '\n';
        fileComment += lines.Line();
    }
    std::uint32_t comment = kNone;
    std::uint32_t section = kNone;
    while (!lines.AtEnd()) {
        const std::string_view line = LeftTrimmed(lines.Line());
        if (line.empty()) {
            lines.Next();
            continue;
        }
        if (IsCommentStart(line.front())) {
            comment = ReadComment(lines);
            continue;
        }
        lines.Next();
        if (line.front() == '[') {
            // The line reader passes over headers without their ']'.
            section = AddSection(Trimmed(line.substr(1, line.find(']') - 1)), comment);
            comment = kNone;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        if (section == kNone) section = AddSection({}, kNone);
        SetValue(section, Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)), comment);
        comment = kNone;
    }
}

// The comment lines from here on, with the blank lines between them, joined
// by LF; each line without its leading blanks.
std::uint32_t IniFile::Store::ReadComment(LineReader& lines) {
    std::string block(LeftTrimmed(lines.Line()));
    lines.Next();
    for (;;) {
        std::size_t blankLines = 0;
        for (; !lines.AtEnd() && LeftTrimmed(lines.Line()).empty(); lines.Next()) ++blankLines;
        if (lines.AtEnd() || !IsCommentStart(LeftTrimmed(lines.Line()).front())) break;
        block.append(blankLines + 1, '\n').append(LeftTrimmed(lines.Line()));
        lines.Next();
    }
    comments.push_back(std::move(block));
    return static_cast<std::uint32_t>(comments.size() - 1);
}

// The section without a name first, then the others in order, each after two
// empty lines; a key's comment after one empty line.
std::string IniFile::Store::Write() const {
    std::string out;
    out.reserve(text.size());
    const auto writeLines = [&out](std::string_view lines) {
        for (std::size_t start = 0;;) {
            const std::size_t end = lines.find('\n', start);
            out.append(lines.substr(start, end - start)).append("\r\n");
            if (end == std::string_view::npos) return;
            start = end + 1;
        }
    };
    bool spaceBefore = false;
    if (!fileComment.empty()) {
        writeLines(fileComment);
        spaceBefore = true;
    }
    const auto writeSection = [&](std::uint32_t position) {
        const SectionEntry& section = sections[position];
        if (spaceBefore) out.append("\r\n\r\n");
        spaceBefore = true;
        if (section.comment != kNone) writeLines(comments[section.comment]);
        if (!section.name.empty()) out.append("[").append(section.name).append("]\r\n");
        ForEachKey(position, [&](const KeyEntry& key) {
            if (key.comment != kNone) {
                out.append("\r\n");
                writeLines(comments[key.comment]);
            }
            out.append(key.name).append("=").append(key.value).append("\r\n");
        });
    };
    const std::uint32_t unnamed = FindSection({});
    if (unnamed != kNone) writeSection(unnamed);
    for (std::uint32_t position = 0; position < sections.size(); ++position)
        if (!sections[position].erased && position != unnamed) writeSection(position);
    return out;
}

namespace {

bool HasAnyOf(std::string_view text, std::string_view characters) {
    return text.find_first_of(characters) != std::string_view::npos;
}

std::string_view CheckedSection(std::string_view section) {
    const std::string_view name = Trimmed(section);
    if (HasAnyOf(name, kLineBreaks) || HasAnyOf(name, "]"))
        throw EIniWriteError("The INI section name \"" + std::string(name) +
                             "\" holds a line break, a NUL or ']'.");
    return name;
}

std::string_view CheckedKey(std::string_view key) {
    const std::string_view name = Trimmed(key);
    if (name.empty()) throw EIniWriteError("An INI key name cannot be empty.");
    // A leading '[' would read as a section header, ';' or '#' as a comment.
    if (HasAnyOf(name, kLineBreaks) || HasAnyOf(name, "=") || HasAnyOf(name.substr(0, 1), "[;#"))
        throw EIniWriteError("The INI key name \"" + std::string(name) +
                             "\" holds a line break, a NUL or '=', or starts with '[', ';' or '#'.");
    return name;
}

std::string_view CheckedValue(std::string_view value) {
    const std::string_view text = Trimmed(value);
    if (HasAnyOf(text, kLineBreaks))
        throw EIniWriteError("The INI value \"" + std::string(text) + "\" holds a line break or a NUL.");
    return text;
}

// The whole text must be one number; a leading '+' is allowed.
template <class Number>
std::optional<Number> ParseNumber(std::string_view text) {
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

}  // namespace

IniFile::IniFile() : store_(std::make_unique<Store>()) {}
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

void IniFile::Load(std::string_view text) { Load(std::string(text)); }

void IniFile::Load(std::string&& text) {
    auto store = std::make_unique<Store>();
    store->owned = std::move(text);
    store->text = store->owned;
    Adopt(std::move(store));
}

void IniFile::LoadView(std::string_view text) {
    auto store = std::make_unique<Store>();
    store->text = text;
    Adopt(std::move(store));
}

void IniFile::Adopt(std::unique_ptr<Store> store) {
    store->Parse();
    store_ = std::move(store);
    lastSectionFound_ = kNone;
    changed_ = false;
}

std::string IniFile::Save() const { return changed_ ? store_->Write() : std::string(store_->text); }

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const std::string_view* value = store_->Value(section, key);
    return std::string(value ? *value : defaultValue);
}

IniFile::Section IniFile::FindSection(std::string_view section) const {
    const std::string_view name = Trimmed(section);
    // As for keys: sections found in file order are each the one after the
    // section found before, and are known by their name without hashing.
    std::uint32_t found = lastSectionFound_ == kNone ? 0 : lastSectionFound_ + 1;
    const std::vector<Store::SectionEntry>& sections = store_->sections;
    while (found < sections.size() && sections[found].erased) ++found;
    if (found >= sections.size() || !SameIgnoringCase(sections[found].name, name)) found = store_->FindSection(name);
    if (found != kNone) lastSectionFound_ = found;
    return Section(store_.get(), found);
}

std::string IniFile::Section::ReadString(std::string_view key, std::string_view defaultValue) const {
    const std::string_view name = Trimmed(key);
    // A section's keys are unique, so the key after the last one found (the
    // first key before any) is the key asked for whenever the names match:
    // reading in file order then walks the keys side by side instead of
    // hashing into the index.
    std::uint32_t found = kNone;
    if (position_ != kNone) {
        std::uint32_t next = lastFound_ == kNone ? store_->sections[position_].firstKey : store_->keys[lastFound_].next;
        while (next != kNone && store_->keys[next].erased) next = store_->keys[next].next;
        if (next != kNone && SameIgnoringCase(store_->keys[next].name, name)) found = next;
    }
    if (found == kNone) found = store_->FindKey(position_, name);
    if (found == kNone) return std::string(defaultValue);
    lastFound_ = found;
    return std::string(store_->keys[found].value);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    const std::string_view* value = store_->Value(section, key);
    return value ? ParseNumber<int>(*value).value_or(defaultValue) : defaultValue;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    const std::string_view* value = store_->Value(section, key);
    if (!value) return defaultValue;
    const std::optional<int> number = ParseNumber<int>(*value);
    return number ? *number != 0 : defaultValue;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double defaultValue) const {
    const std::string_view* value = store_->Value(section, key);
    return value ? ParseNumber<double>(*value).value_or(defaultValue) : defaultValue;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view sectionName = CheckedSection(section);
    const std::string_view keyName = CheckedKey(key);
    const std::string_view text = CheckedValue(value);
    Store& store = *store_;
    std::uint32_t position = store.FindSection(sectionName);
    const std::uint32_t current = store.FindKey(position, keyName);
    if (current != kNone && store.keys[current].value == text) return;
    if (position == kNone) position = store.AddSection(store.written.Keep(sectionName), kNone);
    if (current != kNone)
        store.keys[current].value = store.written.Keep(text);
    else
        store.SetValue(position, store.written.Keep(keyName), store.written.Keep(text), kNone);
    changed_ = true;
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;  // 32 characters hold any double
    WriteString(section, key, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

bool IniFile::SectionExists(std::string_view section) const {
    return store_->FindSection(Trimmed(section)) != kNone;
}

bool IniFile::KeyExists(std::string_view section, std::string_view key) const {
    return store_->Value(section, key) != nullptr;
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> names;
    for (const Store::SectionEntry& section : store_->sections)
        if (!section.erased) names.emplace_back(section.name);
    return names;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const { return FindSection(section).Keys(); }

std::vector<std::string> IniFile::Section::Keys() const {
    std::vector<std::string> names;
    if (position_ == kNone) return names;
    store_->ForEachKey(position_, [&names](const Store::KeyEntry& key) { names.emplace_back(key.name); });
    return names;
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    const std::uint32_t found = store_->FindKey(store_->FindSection(Trimmed(section)), Trimmed(key));
    if (found == kNone) return;
    store_->EraseKey(found);
    changed_ = true;
}

void IniFile::EraseSection(std::string_view section) {
    const std::uint32_t found = store_->FindSection(Trimmed(section));
    if (found == kNone) return;
    store_->EraseSection(found);
    changed_ = true;
}

}  // namespace dorirav
