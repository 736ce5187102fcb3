// The decoding through libjpeg: its longjmp errors and its warnings of
// damage end here, on the C side.
#include "snapshot/JpegDecode.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

// jpeglib.h first: the message numbers that jerror.h makes depend on the
// library's version and features, which jpeglib.h brings.
#include <jpeglib.h>
#include <jerror.h>

// Far above what a camera picture needs: a progressive 4K one holds about 25 MB.
static const long kMaxDecoderMemory = 128L * 1024 * 1024;
// Far above what any camera writes: a progressive picture usually has about 10.
static const int kMaxScans = 500;
// Far above what any camera writes (8K is 33 million pixels). A few hundred
// bytes of arithmetic-coded data may claim 65500 x 65500 pixels, which the
// decoder makes up in silence once the data runs out: minutes of work.
static const unsigned long long kMaxPixels = 1ULL << 26;

typedef struct ErrorTrap {
  struct jpeg_error_mgr mgr;
  jmp_buf escape;
  int message_code;
} ErrorTrap;

static void Escape(j_common_ptr cinfo) {
  ErrorTrap* trap = (ErrorTrap*)cinfo->err;
  trap->message_code = trap->mgr.msg_code;
  longjmp(trap->escape, 1);
}

// Whether a warning says that the picture's data is damaged: libjpeg would
// make something up and go on, and the result would pass for a good picture.
// A warning this build does not know counts as damage.
static int IsDamage(int code) {
  switch (code) {
    case JWRN_ADOBE_XFORM:
    case JWRN_JFIF_MAJOR:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_TOO_MUCH_DATA:
      return 0;
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_ICC:
    default:
      return 1;
  }
}

// Warnings are counted as libjpeg does, but never printed.
static void EmitMessage(j_common_ptr cinfo, int msg_level) {
  if (msg_level < 0) {
    if (IsDamage(cinfo->err->msg_code)) Escape(cinfo);
    cinfo->err->num_warnings++;
  }
}

// Each scan of a progressive or multi-scan picture makes another pass over
// all its coefficients: a small file that repeats a scan thousands of times
// would hold the worker, and the host's release of it, for minutes.
static void LimitScans(j_common_ptr cinfo) {
  if (((j_decompress_ptr)cinfo)->input_scan_number > kMaxScans) ERREXIT(cinfo, JERR_BAD_PROGRESSION);
}

static void OutputMessage(j_common_ptr cinfo) { (void)cinfo; }

typedef struct Decoding {
  struct jpeg_decompress_struct cinfo;
  ErrorTrap trap;
  struct jpeg_progress_mgr progress;
  JpegResult result;
} Decoding;

// Everything that libjpeg may leave by longjmp; `d` lives in the caller.
static void Decode(Decoding* d, const unsigned char* data, size_t size, JpegBegin begin, JpegNextRow next,
                   JpegRow deliver, void* owner) {
  j_decompress_ptr cinfo = &d->cinfo;
  jpeg_mem_src(cinfo, data, (unsigned long)size);
  jpeg_read_header(cinfo, TRUE);
  if ((unsigned long long)cinfo->image_width * cinfo->image_height > kMaxPixels) {
    ERREXIT1(cinfo, JERR_IMAGE_TOO_BIG, JPEG_MAX_DIMENSION);
  }
  cinfo->dct_method = JDCT_FLOAT;
  int components;
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
      cinfo->out_color_space = JCS_GRAYSCALE;
      cinfo->quantize_colors = TRUE;
      cinfo->two_pass_quantize = FALSE;
      cinfo->dither_mode = JDITHER_FS;
      cinfo->desired_number_of_colors = 236;
      components = 1;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo->out_color_space = JCS_CMYK;
      components = 4;
      break;
    default:
      cinfo->out_color_space = JCS_EXT_BGR;
      components = 3;
      break;
  }
  jpeg_start_decompress(cinfo);
  // Rows of another layout than the one asked for would overrun the reader.
  if (cinfo->output_components != components || (components == 1) != (cinfo->colormap != NULL)) {
    ERREXIT(cinfo, JERR_CONVERSION_NOTIMPL);
  }

  JpegShape shape;
  shape.width = cinfo->output_width;
  shape.height = cinfo->output_height;
  shape.bits_per_pixel = components * 8;
  shape.gray_levels = components == 1 ? cinfo->colormap[0] : NULL;
  shape.gray_count = components == 1 ? cinfo->actual_number_of_colors : 0;
  if (!begin(owner, &shape)) {
    d->result = kJpegNoRoom;
    return;
  }

  const int may_skip = !cinfo->quantize_colors;
  // One byte in: libjpeg's SIMD colour conversion writes an aligned row past
  // the cache (non-temporal stores), and the stretch reads it straight after.
  JSAMPARRAY rows = (*cinfo->mem->alloc_sarray)((j_common_ptr)cinfo, JPOOL_IMAGE,
                                               cinfo->output_width * (JDIMENSION)components + 1, 1);
  JSAMPROW row[1] = {rows[0] + 1};
  while (cinfo->output_scanline < cinfo->output_height) {
    const JDIMENSION y = cinfo->output_scanline;
    if (may_skip) {
      JDIMENSION wanted = next(owner, y);
      if (wanted > cinfo->output_height - 1) wanted = cinfo->output_height - 1;
      if (wanted > y) {
        jpeg_skip_scanlines(cinfo, wanted - y);
        continue;
      }
    }
    if (jpeg_read_scanlines(cinfo, row, 1) == 1) deliver(owner, y, row[0]);
  }
  jpeg_finish_decompress(cinfo);
  d->result = kJpegDecoded;
}

JpegResult DecodeJpeg(const unsigned char* data, size_t size, JpegBegin begin, JpegNextRow next, JpegRow row,
                      void* owner, int* message_code) {
  Decoding d;
  memset(&d, 0, sizeof d);
  d.cinfo.err = jpeg_std_error(&d.trap.mgr);
  d.trap.mgr.error_exit = Escape;
  d.trap.mgr.emit_message = EmitMessage;
  d.trap.mgr.output_message = OutputMessage;
  d.result = kJpegError;
  if (setjmp(d.trap.escape) == 0) {
    jpeg_CreateDecompress(&d.cinfo, 62, sizeof d.cinfo);
    // A header may claim 65500 x 65500 pixels; a progressive picture keeps all
    // its coefficients, which inside the host's process must stay bounded.
    d.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    d.progress.progress_monitor = LimitScans;
    d.cinfo.progress = &d.progress;
    Decode(&d, data, size, begin, next, row, owner);
  } else {
    *message_code = d.trap.message_code;
    d.result = kJpegError;
  }
  jpeg_destroy_decompress(&d.cinfo);
  return d.result;
}
