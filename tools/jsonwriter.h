#pragma once
// A small streaming JSON writer for the tools' reports. Objects put one member a line; arrays
// of numbers stay on one line. Keys and strings are escaped; other bytes pass unchanged.
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tools {

class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    void BeginObject() { Open('{', true); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('[', false); }
    void EndArray() { Close(']'); }

    // The next value is the member `key` of the object being written.
    void Key(std::string_view key) {
        Separate(false);
        WriteString(key);
        out_ << ": ";
        key_pending_ = true;
    }

    template <typename Number>
    requires(std::is_integral_v<Number> &&
             !std::is_same_v<Number, bool>) void Value(Number number) {
        Separate(false);
        if constexpr (std::is_signed_v<Number>)
            out_ << static_cast<std::int64_t>(number);
        else
            out_ << static_cast<std::uint64_t>(number);
    }
    void Value(std::string_view text) {
        Separate(false);
        WriteString(text);
    }
    void Value(const char* text) { Value(std::string_view(text)); }
    void Value(bool flag) {
        Separate(false);
        out_ << (flag ? "true" : "false");
    }
    void Null() {
        Separate(false);
        out_ << "null";
    }

    template <typename T> void Field(std::string_view key, const T& value) {
        Key(key);
        Value(value);
    }

    // The member `key` holding an object that `body` writes.
    template <typename Body> void Object(std::string_view key, Body&& body) {
        Key(key);
        BeginObject();
        body();
        EndObject();
    }
    // The member `key` holding an array of numbers or texts.
    template <typename Values> void ValueArray(std::string_view key, const Values& values) {
        Key(key);
        BeginArray();
        for (const auto& v : values)
            Value(v);
        EndArray();
    }

    // The member `key` holding an array of objects, each of which `body(item)` writes.
    template <typename Items, typename Body>
    void ObjectArray(std::string_view key, const Items& items, Body&& body) {
        Key(key);
        BeginArray();
        for (const auto& item : items) {
            BeginObject();
            body(item);
            EndObject();
        }
        EndArray();
    }

    // Ends the document with a newline.
    void Finish() { out_ << '\n'; }

private:
    struct Level {
        bool object;
        bool empty = true;
        bool broken = false; // an array that had to put an element on a line of its own
    };

    void Open(char bracket, bool object) {
        Separate(true);
        out_ << bracket;
        levels_.push_back({object});
    }

    void Close(char bracket) {
        const Level level = levels_.back();
        levels_.pop_back();
        if (!level.empty && (level.object || level.broken))
            NewLine();
        out_ << bracket;
    }

    // Before a value or key: the comma and the line break its container asks for.
    void Separate(bool container) {
        if (key_pending_) {
            key_pending_ = false;
            return;
        }
        if (levels_.empty())
            return;
        Level& level = levels_.back();
        if (!level.empty)
            out_ << (level.object || container || level.broken ? "," : ", ");
        if (level.object || container || level.broken) {
            if (!level.object)
                level.broken = true;
            NewLine();
        }
        level.empty = false;
    }

    void NewLine() {
        out_ << '\n';
        for (std::size_t i = 0; i < levels_.size(); ++i)
            out_ << "  ";
    }

    void WriteString(std::string_view text) {
        out_ << '"';
        for (char c : text) {
            switch (c) {
            case '"':
                out_ << "\\\"";
                break;
            case '\\':
                out_ << "\\\\";
                break;
            case '\n':
                out_ << "\\n";
                break;
            case '\t':
                out_ << "\\t";
                break;
            case '\r':
                out_ << "\\r";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    out_ << escape;
                } else {
                    out_ << c;
                }
            }
        }
        out_ << '"';
    }

    std::ostream& out_;
    std::vector<Level> levels_;
    bool key_pending_ = false;
};

} // namespace tools
