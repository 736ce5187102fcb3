// The variant of the camera library a program of this folder runs for,
// given as --variant=<name>.
#pragma once

#include <string>

const std::string& Variant();
