#pragma once

// Symbols of the XML library that other components may use.
#define TQ_XML_API __attribute__((visibility("default")))
