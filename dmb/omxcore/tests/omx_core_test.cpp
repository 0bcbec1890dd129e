// The IL core through a host built on the OpenMAX headers, as the broadcast player uses it:
// names in any case, enumeration, roles, components loaded once and unloaded by
// OMX_Deinit, both sides of a tunnel, and the components' failures.
#include <OMX_Component.h>
#include <OMX_Core.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

extern "C" OMX_HANDLETYPE createOMXComponent(void* library, const char* creator);

namespace {

constexpr const char* kMusicam = "OMX.qzcomponent.decoder.musicam";
constexpr const char* kBsac = "OMX.qzcomponent.decoder.bsac";

// The calls a loaded component library recorded; "" when it is not loaded.
std::string Calls(const char* library) {
    // RTLD_NOLOAD yields a handle only if the library is already loaded, so asking does not load
    // it. A successful call still adds a reference, which the dlclose below must drop or
    // OMX_Deinit could not unload the library.
    void* lib = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (lib == nullptr) return "";
    auto calls = reinterpret_cast<const char* (*)()>(dlsym(lib, "QzOmxStandinCalls"));
    // The text is copied before dlclose, as the returned pointer may belong to the library.
    std::string text = calls ? calls() : "";
    dlclose(lib);
    return text;
}

// Takes and drops a reference as Calls does; afterwards only the pointer's value is compared.
bool Loaded(const char* library) {
    void* lib = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (lib != nullptr) dlclose(lib);
    return lib != nullptr;
}

// The count is read from the environment, which outlives an unloaded library. An unset variable
// counts as 0.
int Loads(const char* codec) {
    const char* n = getenv((std::string("QZOMX_STANDIN_LOADS_") + codec).c_str());
    return n ? atoi(n) : 0;
}

// Clears the failure switch before each test, so one that stopped early cannot make the next one
// fail. The OMX_Deinit afterwards frees leftover handles and closes the libraries the core opened.
class OmxCore : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("QZOMX_STANDIN_FAIL");
        ASSERT_EQ(OMX_Init(), OMX_ErrorNone);
    }
    void TearDown() override { OMX_Deinit(); }
    OMX_CALLBACKTYPE callbacks_{};
    char app_[8] = "player";
};

TEST_F(OmxCore, NamesEnumerationAndRoles) {
    char name[128];
    ASSERT_EQ(OMX_ComponentNameEnum(name, sizeof name, 0), OMX_ErrorNone);
    EXPECT_STREQ(name, kMusicam);
    ASSERT_EQ(OMX_ComponentNameEnum(name, sizeof name, 1), OMX_ErrorNone);
    EXPECT_STREQ(name, kBsac);
    // With two components, index 2 is the first one past the end. The number pins the error's
    // value as well as its name.
    EXPECT_EQ(static_cast<uint32_t>(OMX_ComponentNameEnum(name, sizeof name, 2)), 0x8000100Eu);
    // A short buffer gets what fits with its terminating zero; a length of 0 nothing.
    char small[8];
    memset(small, 'x', sizeof small);
    // Length 5 leaves four characters and the zero in small[0] to small[4]; small[5] must keep its
    // 'x'.
    ASSERT_EQ(OMX_ComponentNameEnum(small, 5, 1), OMX_ErrorNone);
    EXPECT_STREQ(small, "OMX.");
    EXPECT_EQ(small[5], 'x');
    memset(small, 'x', sizeof small);
    ASSERT_EQ(OMX_ComponentNameEnum(small, 0, 1), OMX_ErrorNone);
    EXPECT_EQ(small[0], 'x');

    char first[128] = "", second[128] = "";
    OMX_U8* names[2] = {reinterpret_cast<OMX_U8*>(first), reinterpret_cast<OMX_U8*>(second)};
    // The count goes in as the room in names and comes back as the number of matches, so 2 turns
    // into 1.
    OMX_U32 n = 2;
    ASSERT_EQ(OMX_GetComponentsOfRole(const_cast<char*>("audio_decoder.musicam"), &n, names), OMX_ErrorNone);
    EXPECT_EQ(n, 1u);
    EXPECT_STREQ(first, kMusicam);
    n = 0;
    ASSERT_EQ(OMX_GetComponentsOfRole(const_cast<char*>("AUDIO_DECODER.BSAC"), &n, nullptr), OMX_ErrorNone);
    EXPECT_EQ(n, 1u) << "a null array only counts";
    // Starting from 5 shows that the call itself writes the 0.
    n = 5;
    ASSERT_EQ(OMX_GetComponentsOfRole(const_cast<char*>("video_decoder.avc"), &n, names), OMX_ErrorNone);
    EXPECT_EQ(n, 0u);

    n = 0;
    ASSERT_EQ(OMX_GetRolesOfComponent(const_cast<char*>(kMusicam), &n, nullptr), OMX_ErrorNone);
    EXPECT_EQ(n, 1u);
    char role[128] = "";
    OMX_U8* roles[1] = {reinterpret_cast<OMX_U8*>(role)};
    n = 1;
    ASSERT_EQ(OMX_GetRolesOfComponent(const_cast<char*>("omx.QZCOMPONENT.decoder.BSAC"), &n, roles), OMX_ErrorNone);
    EXPECT_EQ(n, 1u);
    EXPECT_STREQ(role, "audio_decoder.bsac");
    // Unlike the null array above, a real array with a count of 0 has no room, so nothing is
    // written or counted.
    n = 0;
    ASSERT_EQ(OMX_GetRolesOfComponent(const_cast<char*>(kBsac), &n, roles), OMX_ErrorNone);
    EXPECT_EQ(n, 0u) << "room for none";
    EXPECT_EQ(static_cast<uint32_t>(OMX_GetContentPipe(nullptr, nullptr)), 0x80001006u);
}

TEST_F(OmxCore, HandlesShareOneLoadedLibraryUntilDeinit) {
    // Tests in the same process may have loaded the library before, so only the increase from here
    // is checked.
    int loads = Loads("bsac");
    OMX_HANDLETYPE a = nullptr, b = nullptr;
    ASSERT_EQ(OMX_GetHandle(&a, const_cast<char*>("oMx.QzComponent.Decoder.Bsac"), app_, &callbacks_), OMX_ErrorNone);
    ASSERT_EQ(OMX_GetHandle(&b, const_cast<char*>(kBsac), app_, &callbacks_), OMX_ErrorNone);
    EXPECT_EQ(Loads("bsac"), loads + 1) << "loaded once for two handles";
    auto* h = static_cast<OMX_COMPONENTTYPE*>(a);
    EXPECT_EQ(h->nSize, sizeof(OMX_COMPONENTTYPE));
    EXPECT_EQ(h->nVersion.s.nVersionMajor, 1);
    EXPECT_EQ(h->nVersion.s.nVersionMinor, 1);
    EXPECT_EQ(h->nVersion.s.nRevision, 2);
    EXPECT_EQ(h->nVersion.s.nStep, 0);
    EXPECT_NE(h->pApplicationPrivate, nullptr);
    // An exact match: both handles record into one loaded library, and each creation is followed
    // by its callbacks.
    EXPECT_EQ(Calls("libqzomxdecoder_bsac.so"),
              "createComponent(bsac)\nSetCallbacks(callbacks, player)\ncreateComponent(bsac)\n"
              "SetCallbacks(callbacks, player)\n");
    EXPECT_EQ(OMX_FreeHandle(a), OMX_ErrorNone);
    EXPECT_EQ(OMX_FreeHandle(b), OMX_ErrorNone);
    // This is read before OMX_Deinit, because Calls returns "" once the library is gone.
    EXPECT_NE(Calls("libqzomxdecoder_bsac.so").find("ComponentDeInit()\nComponentDeInit()\n"), std::string::npos);
    EXPECT_FALSE(Loaded("libqzomxdecoder_musicam.so")) << "only what was asked for is loaded";
    ASSERT_EQ(OMX_Deinit(), OMX_ErrorNone);
    EXPECT_FALSE(Loaded("libqzomxdecoder_bsac.so")) << "OMX_Deinit unloads";
    // Asked again, it is loaded again.
    ASSERT_EQ(OMX_GetHandle(&a, const_cast<char*>(kBsac), app_, &callbacks_), OMX_ErrorNone);
    // The second load shows that OMX_Deinit cleared the stored library handle rather than leaving
    // a closed one in the table.
    EXPECT_EQ(Loads("bsac"), loads + 2);
    OMX_FreeHandle(a);
}

// A handle still live at OMX_Deinit is freed there, while its library is loaded; freeing
// it afterwards, or freeing one twice, is refused rather than touching freed memory.
TEST_F(OmxCore, DeinitFreesLiveHandlesAndStaleFreesAreRefused) {
    OMX_HANDLETYPE a = nullptr, b = nullptr;
    ASSERT_EQ(OMX_GetHandle(&a, const_cast<char*>(kMusicam), app_, &callbacks_), OMX_ErrorNone);
    ASSERT_EQ(OMX_GetHandle(&b, const_cast<char*>(kMusicam), app_, &callbacks_), OMX_ErrorNone);
    EXPECT_EQ(OMX_FreeHandle(b), OMX_ErrorNone);
    // The first free took b off the live list, so the second finds nothing and stops there.
    EXPECT_EQ(OMX_FreeHandle(b), OMX_ErrorBadParameter);
    ASSERT_EQ(OMX_Deinit(), OMX_ErrorNone);
    // The library goes although a was never freed by the test: OMX_Deinit released it first.
    EXPECT_FALSE(Loaded("libqzomxdecoder_musicam.so"));
    EXPECT_EQ(OMX_FreeHandle(a), OMX_ErrorBadParameter);
    // An address the core never handed out must be refused without being read as a component.
    int local = 0;
    EXPECT_EQ(OMX_FreeHandle(&local), OMX_ErrorBadParameter);
    // The core works on after it.
    ASSERT_EQ(OMX_GetHandle(&a, const_cast<char*>(kMusicam), app_, &callbacks_), OMX_ErrorNone);
    EXPECT_EQ(OMX_FreeHandle(a), OMX_ErrorNone);
}

TEST_F(OmxCore, UnknownNamesAndFailingComponents) {
    // A non-null start value shows that a failing OMX_GetHandle clears the output.
    OMX_HANDLETYPE h = reinterpret_cast<OMX_HANDLETYPE>(0x1);
    EXPECT_EQ(static_cast<uint32_t>(OMX_GetHandle(&h, const_cast<char*>("OMX.qzcomponent.decoder.aac"), app_,
                                                  &callbacks_)),
              0x80001003u);
    EXPECT_EQ(h, nullptr);
    h = reinterpret_cast<OMX_HANDLETYPE>(0x1);
    // A null name counts as unknown, with the same error as a wrong one, and does not crash the
    // lookup.
    EXPECT_EQ(static_cast<uint32_t>(OMX_GetHandle(&h, nullptr, app_, &callbacks_)), 0x80001003u);
    EXPECT_EQ(h, nullptr);
    setenv("QZOMX_STANDIN_FAIL", "create", 1);
    EXPECT_EQ(OMX_GetHandle(&h, const_cast<char*>(kMusicam), app_, &callbacks_), OMX_ErrorInsufficientResources);
    EXPECT_EQ(h, nullptr);
    // The record can still be read because the library stays loaded after a failed creation.
    EXPECT_EQ(Calls("libqzomxdecoder_musicam.so"), "createComponent(musicam)\n") << "no callbacks for a failed one";
    unsetenv("QZOMX_STANDIN_FAIL");
    // The creator helper: a missing symbol gives null.
    void* lib = dlopen("libqzomxdecoder_musicam.so", RTLD_NOW);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(createOMXComponent(lib, "noSuchCreator"), nullptr);
    OMX_HANDLETYPE made = createOMXComponent(lib, "createComponent");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<OMX_COMPONENTTYPE*>(made)->nSize, sizeof(OMX_COMPONENTTYPE));
    // The handle must go before dlclose, since its teardown code lives in the library. It can be
    // freed this way because createOMXComponent tracks what it makes.
    OMX_FreeHandle(made);
    dlclose(lib);
}

TEST_F(OmxCore, TunnelsAskBothSidesAndStopAtARefusal) {
    OMX_HANDLETYPE out = nullptr, in = nullptr;
    ASSERT_EQ(OMX_GetHandle(&out, const_cast<char*>(kMusicam), app_, &callbacks_), OMX_ErrorNone);
    ASSERT_EQ(OMX_GetHandle(&in, const_cast<char*>(kBsac), app_, &callbacks_), OMX_ErrorNone);
    ASSERT_EQ(OMX_SetupTunnel(out, 1, in, 0), OMX_ErrorNone);
    // Each side is told its own port first, then the peer and the peer's port: 1 and 0 for the
    // output, 0 and 1 for the input. Flags and supplier still have the values the core set.
    EXPECT_NE(Calls("libqzomxdecoder_musicam.so").find("ComponentTunnelRequest(1, peer, 0, flags 0, supplier 0)"),
              std::string::npos);
    EXPECT_NE(Calls("libqzomxdecoder_bsac.so").find("ComponentTunnelRequest(0, peer, 1, flags 0, supplier 0)"),
              std::string::npos);
    // A null side is skipped.
    ASSERT_EQ(OMX_SetupTunnel(nullptr, 0, in, 3), OMX_ErrorNone);
    EXPECT_NE(Calls("libqzomxdecoder_bsac.so").find("ComponentTunnelRequest(3, null, 0"), std::string::npos);
    // The output side refusing stops there; the input side is not asked.
    setenv("QZOMX_STANDIN_FAIL", "tunnel", 1);
    // The input side's record is saved first, so an unchanged text afterwards proves it was not
    // called.
    std::string before = Calls("libqzomxdecoder_bsac.so");
    EXPECT_EQ(OMX_SetupTunnel(out, 1, in, 0), OMX_ErrorPortsNotCompatible);
    EXPECT_EQ(Calls("libqzomxdecoder_bsac.so"), before);
    // The switch is lifted before the handles are freed.
    unsetenv("QZOMX_STANDIN_FAIL");
    OMX_FreeHandle(out);
    OMX_FreeHandle(in);
}

}  // namespace
