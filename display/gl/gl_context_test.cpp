// Probing for OpenGL, the switch that turns it off, and the sample count.
#include "display/gl/gl_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "display/gl/gl_testutil.h"

namespace torvane::display_gl::test {
namespace {

// Sets TORVANE_GL_DISABLE for the scope (null: unset), restoring it after.
class TDisableScope {
public:
    explicit TDisableScope(const char* value) {
        // The old value is copied into a string, because the pointer from getenv may become
        // invalid once the environment is changed.
        if (const char* old = std::getenv("TORVANE_GL_DISABLE")) {
            old_ = old;
            hadOld_ = true;
        }
        if (value != nullptr)
            setenv("TORVANE_GL_DISABLE", value, 1);
        else
            unsetenv("TORVANE_GL_DISABLE");
    }
    ~TDisableScope() {
        if (hadOld_)
            setenv("TORVANE_GL_DISABLE", old_.c_str(), 1);
        else
            unsetenv("TORVANE_GL_DISABLE");
    }

private:
    std::string old_;
    // Tells an unset variable from an empty one, since old_ is empty in both cases and the
    // destructor must restore them differently.
    bool hadOld_ = false;
};

TEST(GLContext, TheSwitchTurnsOpenGLOff) {
    struct TCase {
        const char* Value;
        bool Off;
    };
    for (const TCase& c : {TCase{nullptr, false}, TCase{"", false}, TCase{"0", false},
                           TCase{"1", true}, TCase{"yes", true}}) {
        // Each round's scope ends before the next begins, so every case starts from the original
        // environment.
        TDisableScope scope(c.Value);
        EXPECT_EQ(GL_IsDisabledByEnvironment(), c.Off) << (c.Value ? c.Value : "unset");
    }
    // This scope lasts to the end of the test. The probe and the target both reach the switch
    // check in MakeContext before any context is made, so these checks also hold on a machine
    // without OpenGL.
    TDisableScope off("1");
    const TGLProbeResult probe = GL_Probe();
    EXPECT_FALSE(probe.Available);
    // The reason must name the variable, which shows that the switch caused the failure and not a
    // missing driver.
    EXPECT_NE(probe.Reason.find("TORVANE_GL_DISABLE"), std::string::npos) << probe.Reason;
    EXPECT_EQ(__DX_D3DX9_IsInstalled(), 0);
    std::string error;
    EXPECT_EQ(TGLOffscreenTarget::Create(8, 8, -1, &error), nullptr);
    EXPECT_NE(error.find("TORVANE_GL_DISABLE"), std::string::npos) << error;
}

TEST(GLContext, ProbeFindsTheContextTheTargetsUse) {
    const TGLProbeResult probe = GL_Probe();
    if (!probe.Available) GTEST_SKIP() << "no OpenGL 3.3 context here: " << probe.Reason;
    EXPECT_EQ(__DX_D3DX9_IsInstalled(), 1);
    EXPECT_FALSE(probe.Renderer.empty());
    std::string error;
    auto target = TGLOffscreenTarget::Create(33, 17, -1, &error);
    // ASSERT ends the test here on failure, because the lines below dereference target.
    ASSERT_NE(target, nullptr) << error;
    // As many samples as the context accepts (up to 16), and odd sizes kept.
    EXPECT_EQ(target->Samples(), GL_ChooseSamples(probe.MaxSamples));
    // Image makes the context current itself, so no Begin is needed. Nothing has been drawn, so
    // only the size is checked.
    const QImage image = target->Image();
    EXPECT_EQ(image.width(), 33);
    EXPECT_EQ(image.height(), 17);
}

TEST(GLContext, SampleCountIsTheContextsUpToSixteen) {
    for (const auto& [max, want] :
         {std::pair{-1, 0}, {0, 0}, {1, 1}, {4, 4}, {8, 8}, {16, 16}, {32, 16}})
        EXPECT_EQ(GL_ChooseSamples(max), want) << max;
}

} // namespace
} // namespace torvane::display_gl::test
