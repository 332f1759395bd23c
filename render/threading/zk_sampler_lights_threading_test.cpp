// The sampler and the lights under several threads, as a render uses them:
// workers shade their own cells while others reconstruct pixels, and every
// worker steps the lights' pattern counters.
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "render/zk_light.h"
#include "render/zk_msampler.h"
#include "render/zk_msampler_fnmap.h"

TEST(SamplerThreads, ShadingCellsWhileReadingPixels) {
    // Workers shade interleaved rows while another thread reconstructs pixels
    // around them: the reader sees old or new colours, never garbage.
    const uint32_t W = 32, H = 16, border = 4;
    HZK_MSAMPLER s = nullptr;
    ASSERT_EQ(ZK_MSampler_Create(&s, W, H, border), 0);
    const uint32_t gw = W + 2 * border, gh = H + 2 * border;
    for (uint32_t r = 0; r < gh; ++r)
        for (uint32_t c = 0; c < gw; ++c) ASSERT_EQ(ZK_MSampler_SetSampler_WH(s, c, r, 2), 0);
    HZK_MSAMPLER_FNMAP map = nullptr;
    ASSERT_EQ(ZK_MSampler_FnMap_Create(&map, 0x38010, 100), 0);

    std::vector<std::thread> workers;
    std::vector<int> failures(4, 0);
    for (uint32_t t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            for (uint32_t r = t; r < gh; r += 4) {
                for (uint32_t c = 0; c < gw; ++c) {
                    _ZK_MSAMPLER_LOCK lk{};
                    if (ZK_MSampler_LockSampler(s, &lk, c, r) != 0) {
                        ++failures[t];
                        continue;
                    }
                    for (uint32_t i = 0; i < lk.N * lk.N; ++i) lk.Samples[i].Color = {1, 1, 1, 1};
                    if (ZK_MSampler_UnlockSampler(s, c, r) != 0) ++failures[t];
                }
            }
        });
    }
    bool sane = true;
    std::thread reader([&] {
        for (int pass = 0; pass < 3; ++pass) {
            for (uint32_t y = 0; y < H; ++y) {
                for (uint32_t x = 0; x < W; ++x) {
                    _ZK_VEC4D_F32 px{};
                    ZK_MSampler_RenderPixel(s, &px, x + 0.5f, y + 0.5f, 0.5f, 0.5f, map);
                    sane = sane && px.x >= 0.0f && px.x <= 1.0f + 1e-6f;
                }
            }
        }
    });
    for (std::thread& w : workers) w.join();
    reader.join();
    for (int f : failures) EXPECT_EQ(f, 0);
    EXPECT_TRUE(sane);
    _ZK_VEC4D_F32 px{};
    ASSERT_EQ(ZK_MSampler_RenderPixel(s, &px, 7.5f, 3.5f, 0.5f, 0.5f, map), 0);
    EXPECT_FLOAT_EQ(px.x, 1.0f);
    EXPECT_FLOAT_EQ(px.w, 1.0f);
    ZK_MSampler_FnMap_Release(map);
    ZK_MSampler_Release(s);
}

TEST(LightThreads, PatternCounterSteppedByManyThreads) {
    HZK_LIGHT l = nullptr;
    ASSERT_EQ(ZK_Light_CreateSkyLight(&l, 512, 16, 10), 0);
    std::vector<std::thread> threads;
    std::vector<int> bad(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const uint32_t p = ZK_Light_GetNewRandomPatternIndex(l);
                // Readers use the picked pattern's points while others step.
                if (p >= 512u || !ZK_Light_GetPatternPoints(l, p)) ++bad[t];
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int b : bad) EXPECT_EQ(b, 0);
    ZK_Light_Release(l);
}
