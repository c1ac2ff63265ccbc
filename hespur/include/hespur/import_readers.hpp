#pragma once
// The image import's readers filled with what this library and the pipeline read
// besides photographs: camera raws from the file's bytes (TIFF-structured raws and
// DNGs as mosaic documents, an RGB raw for the TIFF source) and headerless sensor
// dumps by the layout guess. Image documents keep the pipeline's own reader.

#include "farnu/import.hpp"

namespace hespur {

farnu::ImportReaders import_readers();

}  // namespace hespur
