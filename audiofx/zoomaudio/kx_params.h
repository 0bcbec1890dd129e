// Tagged parameter value of the audio-zoom filters: an int, a float or a text, with both
// numeric views kept in step. Filled from the default tables; read by every filter.
#ifndef AUDIOFX_ZOOMAUDIO_KX_PARAMS_H
#define AUDIOFX_ZOOMAUDIO_KX_PARAMS_H

#include <string>

namespace kxutil {

class KxParams {
public:
    enum Kind { kInt = 0, kFloat = 1, kText = 2 };

    KxParams() = default;
    // Implicit, so the default tables can list plain values.
    KxParams(int value) { Set(value); }
    KxParams(float value) { Set(value); }
    KxParams(const std::string& value) { Set(value); }
    KxParams(const char* value) { Set(std::string(value)); }
    KxParams(const KxParams&) = default;
    KxParams& operator=(const KxParams&) = default;
    virtual ~KxParams() = default;

    // Each clears first, then sets the value, the kind and the other numeric view.
    void Set(int value);
    void Set(float value);                 // the int view truncates toward zero
    void Set(const std::string& value);    // both numeric views 0
    void Set(const KxParams& other) { *this = other; }
    // Zeroes both views and empties the text; the kind stays.
    void Clear();

    // Each reads its view whatever the kind.
    void Get(int& out) const { out = int_; }
    void Get(float& out) const { out = float_; }
    void Get(std::string& out) const { out = text_; }
    void Get(KxParams& out) const { out = *this; }

    int Int() const { return int_; }
    float Float() const { return float_; }
    const std::string& Str() const { return text_; }
    int Type() const { return type_; }

private:
    int type_ = kInt;     // Kind
    int int_ = 0;         // integer view
    float float_ = 0.0f;  // float view
    std::string text_;    // text view (empty unless kText)
};

// Float to int by truncation toward zero, saturating where the int range ends
// (NaN gives 0), so no float value makes the conversion undefined.
int TruncToInt(float value);

}  // namespace kxutil

#endif
