#pragma once

// Symbols of the shared platform library that other components may use.
#define TQ_COM_API __attribute__((visibility("default")))
