#pragma once
// GoogleTest for tests that use the access layer. GoogleTest reads <unistd.h>, whose ::access()
// would collide with the access layer's namespace: the C declaration is read under another
// name, which nothing calls. Include this first, before any other header of the test.
#define access unistd_access
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>
#undef access
