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
    svm_model* model;
    int users;  // acquired and not yet released
};

// A turn reads the domain, dialog-act and one domain's action model; a language has a
// handful of domains, so this many keeps every model of two engines.
constexpr size_t kKept = 16;

void Destroy(svm_model* model) { svm_free_and_destroy_model(&model); }

struct Cache {
    std::mutex mutex;
    std::list<Parsed> kept;     // most recently used first
    std::list<Parsed> retired;  // pushed out of `kept` while still in use
    ~Cache() {
        for (Parsed& p : kept) Destroy(p.model);
        for (Parsed& p : retired) Destroy(p.model);
    }
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

// The stream is a database value and knows its size: read into a string of that size at
// once, not through a chunk into a string that grows through hundreds of kilobytes.
bool ReadAll(FILE* stream, std::string& text) {
    size_t have = 0;
    if (fseeko(stream, 0, SEEK_END) == 0) {
        const off_t size = ftello(stream);
        rewind(stream);
        if (size > 0) {
            text.resize(static_cast<size_t>(size));
            have = fread(text.data(), 1, text.size(), stream);
            text.resize(have);
        }
    }
    char chunk[1 << 16];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), stream)) > 0) text.append(chunk, n);
    return ferror(stream) == 0;
}

svm_model* Parse(const std::string& text) {
    if (text.empty()) return nullptr;  // fmemopen refuses an empty buffer; no model is empty
    FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (!stream) return nullptr;
    svm_model* model = qze::svm_read_model(stream);
    fclose(stream);
    return model;
}

const svm_model* Acquired(std::list<Parsed>& kept, std::list<Parsed>::iterator it) {
    kept.splice(kept.begin(), kept, it);
    ++it->users;
    return it->model;
}

}  // namespace

namespace qze {

const svm_model* svm_acquire_model(const char* name) {
    FILE* stream = DB_GetDataByFile(name, DB_KIND_SVM);
    if (!stream) return nullptr;
    std::string text;
    const bool read = ReadAll(stream, text);
    if (fclose(stream) != 0 || !read) return nullptr;
    Cache& cache = TheCache();
    {
        std::lock_guard<std::mutex> guard(cache.mutex);
        for (auto it = cache.kept.begin(); it != cache.kept.end(); ++it) {
            if (it->text == text) return Acquired(cache.kept, it);
        }
    }
    svm_model* parsed = Parse(text);
    if (!parsed) return nullptr;  // a damaged model is read again next time and fails again
    std::lock_guard<std::mutex> guard(cache.mutex);
    cache.kept.push_front(Parsed{std::move(text), parsed, 1});
    if (cache.kept.size() > kKept) {
        auto last = std::prev(cache.kept.end());
        if (last->users > 0) {
            cache.retired.splice(cache.retired.end(), cache.kept, last);
        } else {
            Destroy(last->model);
            cache.kept.erase(last);
        }
    }
    return parsed;
}

void svm_release_model(const svm_model* model) {
    if (!model) return;
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.mutex);
    for (Parsed& p : cache.kept) {
        if (p.model == model) {
            --p.users;
            return;
        }
    }
    for (auto it = cache.retired.begin(); it != cache.retired.end(); ++it) {
        if (it->model == model) {
            if (--it->users == 0) {
                Destroy(it->model);
                cache.retired.erase(it);
            }
            return;
        }
    }
}

}  // namespace qze
