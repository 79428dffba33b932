/*
 * Checks when a typed file name gets the default extension: it is added exactly as given, upper
 * case included, and an extension already typed is kept.
 */
#include "dialogs.h"

#include <gtest/gtest.h>

using namespace vexil::glowsmith;

TEST(SaveDialogNames, DefaultExtensionOnlyForANameTypedWithoutOne)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/home/ann/flare", "/home/ann/flare.BMP"},
        {"/home/ann/flare.bmp", "/home/ann/flare.bmp"},
        {"/home/ann/flare.png", "/home/ann/flare.png"},
        {"/home/ann/v1.2/flare", "/home/ann/v1.2/flare.BMP"},  // a dot in a folder name is no extension
        {"flare", "flare.BMP"},
    };
    for (const auto& [typed, saved] : cases)
        EXPECT_EQ(withDefaultExtension(typed, "BMP"), saved) << typed;
    // An empty default adds nothing, not even a dot.
    EXPECT_EQ(withDefaultExtension("flare", ""), "flare");
}
