// Every classification reads its support-vector model from the classifier database, and
// parsing that text was most of a turn's time (a domain's action model is ~600 KB of
// numbers). The model's bytes are still read whole every time; only the parse is kept,
// beside the exact bytes it came from, and reused when a later read brings the same bytes.
// A model replaced in the database therefore takes effect at the next classification.
#include <dialogue/DB_manager.h>
#include <dialogue/nlu_classify.h>

#include <libsvm/svm.h>

#include <cstdio>
#include <list>
#include <mutex>
#include <string>
#include <utility>

namespace {

struct Parsed {
    std::string text;
    std::shared_ptr<const svm_model> model;
};

// A turn reads the domain, dialog-act and one domain's action model; a language has a
// handful of domains, so this many keeps every model of two engines.
constexpr size_t kKept = 16;

std::mutex& CacheMutex() {
    static std::mutex mutex;
    return mutex;
}

// Most recently used first.
std::list<Parsed>& Cache() {
    static std::list<Parsed> cache;
    return cache;
}

bool ReadAll(FILE* stream, std::string& text) {
    char chunk[1 << 16];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), stream)) > 0) text.append(chunk, n);
    return ferror(stream) == 0;
}

std::shared_ptr<const svm_model> Find(const std::string& text) {
    std::lock_guard<std::mutex> guard(CacheMutex());
    std::list<Parsed>& cache = Cache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->text == text) {
            cache.splice(cache.begin(), cache, it);
            return it->model;
        }
    }
    return nullptr;
}

std::shared_ptr<const svm_model> Parse(const std::string& text) {
    if (text.empty()) return nullptr;  // fmemopen refuses an empty buffer; no model is empty
    FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (!stream) return nullptr;
    svm_model* model = qze::svm_read_model(stream);
    fclose(stream);
    if (!model) return nullptr;
    return std::shared_ptr<const svm_model>(model, [](const svm_model* m) {
        auto* owned = const_cast<svm_model*>(m);
        svm_free_and_destroy_model(&owned);
    });
}

}  // namespace

namespace qze {

std::shared_ptr<const svm_model> svm_shared_model(const char* name) {
    FILE* stream = DB_GetDataByFile(name, DB_KIND_SVM);
    if (!stream) return nullptr;
    std::string text;
    const bool read = ReadAll(stream, text);
    if (fclose(stream) != 0 || !read) return nullptr;
    if (auto kept = Find(text)) return kept;
    auto parsed = Parse(text);
    if (!parsed) return nullptr;  // a damaged model is read again next time and fails again
    std::lock_guard<std::mutex> guard(CacheMutex());
    std::list<Parsed>& cache = Cache();
    cache.push_front(Parsed{std::move(text), parsed});
    if (cache.size() > kKept) cache.pop_back();
    return parsed;
}

}  // namespace qze
