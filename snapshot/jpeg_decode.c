/*
 * Decodes a JPEG held in memory into rows that the caller's callback provides, and turns libjpeg's
 * fatal errors into a result code. DecodeJpeg installs the error handlers and the jump target,
 * then Decode reads the header, chooses the output format, asks for the pixel room and fills it.
 * An error inside libjpeg jumps back to DecodeJpeg, where both ways out release the decoder.
 */
#include "snapshot/jpeg_decode.h"

#include <setjmp.h>
#include <stdio.h>

#include <jerror.h>
#include <jpeglib.h>

// mgr must stay the first member: Escape casts libjpeg's pointer to it back to the whole trap.
typedef struct ErrorTrap {
  struct jpeg_error_mgr mgr;
  jmp_buf escape;
  int message_code;
} ErrorTrap;

// libjpeg requires that its error exit does not return, hence the jump.
static void Escape(j_common_ptr cinfo) {
  ErrorTrap* trap = (ErrorTrap*)cinfo->err;
  trap->message_code = trap->mgr.msg_code;
  longjmp(trap->escape, 1);
}

// Warnings are counted as libjpeg does, but never printed; running out of data
// means the picture is damaged, though libjpeg would fill it up and go on.
static void EmitMessage(j_common_ptr cinfo, int msg_level) {
  // Negative levels are warnings; trace messages, from 0 up, are ignored.
  if (msg_level < 0) {
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) Escape(cinfo);
    cinfo->err->num_warnings++;
  }
}

static void OutputMessage(j_common_ptr cinfo) { (void)cinfo; }

typedef struct Decoding {
  struct jpeg_decompress_struct cinfo;
  ErrorTrap trap;
  unsigned char* pixels;
  size_t stride;
  int bits_per_pixel;
  JpegResult result;
} Decoding;

// Everything that libjpeg may leave by longjmp; `d` lives in the caller.
static void Decode(Decoding* d, const unsigned char* data, size_t size, JpegAllocate allocate,
                   void* owner) {
  j_decompress_ptr cinfo = &d->cinfo;
  jpeg_mem_src(cinfo, data, (unsigned long)size);
  jpeg_read_header(cinfo, TRUE);
  cinfo->dct_method = JDCT_FLOAT;
  int components;
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
      cinfo->out_color_space = JCS_GRAYSCALE;
      // Gray samples come out as indexes into a colour map of at most 236 entries, not as
      // brightness, so the map has to go to the caller with the shape.
      cinfo->quantize_colors = TRUE;
      cinfo->two_pass_quantize = FALSE;
      cinfo->dither_mode = JDITHER_FS;
      cinfo->desired_number_of_colors = 236;
      d->bits_per_pixel = 8;
      components = 1;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      // libjpeg turns YCCK into CMYK but not into RGB; the row loop below does the rest.
      cinfo->out_color_space = JCS_CMYK;
      d->bits_per_pixel = 32;
      components = 4;
      break;
    default:
      cinfo->out_color_space = JCS_EXT_BGR;
      d->bits_per_pixel = 24;
      components = 3;
      break;
  }
  jpeg_start_decompress(cinfo);
  // A layout of other rows than the ones asked for would overrun them.
  if (cinfo->output_components != components ||
      (d->bits_per_pixel == 8) != (cinfo->colormap != NULL)) {
    ERREXIT(cinfo, JERR_CONVERSION_NOTIMPL);
  }

  JpegShape shape;
  shape.width = cinfo->output_width;
  shape.height = cinfo->output_height;
  shape.bits_per_pixel = d->bits_per_pixel;
  // The map belongs to the decoder and goes with it, so the callback must copy the levels it wants
  // to keep.
  shape.gray_levels = d->bits_per_pixel == 8 ? cinfo->colormap[0] : NULL;
  shape.gray_count = d->bits_per_pixel == 8 ? cinfo->actual_number_of_colors : 0;
  d->pixels = allocate(owner, &shape, &d->stride);
  if (d->pixels == NULL) {
    d->result = kJpegNoRoom;
    return;
  }

  // A call may deliver fewer rows than asked for, so progress is taken from output_scanline.
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW rows[16];
    JDIMENSION first = cinfo->output_scanline;
    JDIMENSION count = cinfo->output_height - first;
    if (count > 16) count = 16;
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = d->pixels + (size_t)(first + i) * d->stride;
    JDIMENSION read = jpeg_read_scanlines(cinfo, rows, count);
    if (components == 4) {
      for (JDIMENSION i = 0; i < read; ++i) {
        unsigned char* p = rows[i];
        for (JDIMENSION x = 0; x < cinfo->output_width; ++x, p += 4) {
          // All four samples are read first, because the result overwrites them in place. With c =
          // 200 and k = 128, red is 25600 / 255 = 100.
          const unsigned c = p[0], m = p[1], y = p[2], k = p[3];
          p[0] = (unsigned char)(y * k / 255);
          p[1] = (unsigned char)(m * k / 255);
          p[2] = (unsigned char)(c * k / 255);
          p[3] = 255;
        }
      }
    }
  }
  jpeg_finish_decompress(cinfo);
  d->result = kJpegDecoded;
}

JpegResult DecodeJpeg(const unsigned char* data, size_t size, JpegAllocate allocate, void* owner,
                      int* message_code) {
  Decoding d;
  d.cinfo.err = jpeg_std_error(&d.trap.mgr);
  d.trap.mgr.error_exit = Escape;
  d.trap.mgr.emit_message = EmitMessage;
  d.trap.mgr.output_message = OutputMessage;
  d.trap.message_code = 0;
  d.pixels = NULL;
  d.result = kJpegError;
  if (setjmp(d.trap.escape) == 0) {
    // A version or structure size that does not match the library's raises an error already here,
    // so the jump target must be set before.
    jpeg_CreateDecompress(&d.cinfo, 62, sizeof d.cinfo);
    Decode(&d, data, size, allocate, owner);
  } else {
    *message_code = d.trap.message_code;
    d.result = kJpegError;
  }
  jpeg_destroy_decompress(&d.cinfo);
  return d.result;
}
