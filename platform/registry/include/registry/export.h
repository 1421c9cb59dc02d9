#pragma once

// Symbols of the registry store library that other components may use.
#define TQ_REGISTRY_API __attribute__((visibility("default")))
