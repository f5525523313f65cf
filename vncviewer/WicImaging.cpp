/*
 * Turns JPEG bytes into framebuffer pixels and framebuffer pixels into PNG files, both through
 * WIC. Decoding runs stream, decoder, frame, then a converter that writes straight into the target
 * rectangle; nothing in the target changes before that last copy. Saving runs the other way,
 * packing one row at a time for the encoder. The decoder keeps its factory between pictures, while
 * each save makes its own. Decoding reports failure as false, saving as a text naming the stage
 * and the HRESULT.
 */
#include "vncviewer/WicImaging.h"

#include <vector>

namespace viewer {
namespace {

ComRef<IWICImagingFactory> MakeFactory() {
    ComRef<IWICImagingFactory> factory;
    ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                       reinterpret_cast<void**>(factory.Out()));
    // A failed creation leaves the pointer empty, and both callers test for that instead of an
    // HRESULT.
    return factory;
}

std::wstring HresultText(const wchar_t* what, HRESULT hr) {
    wchar_t text[96];
    ::swprintf(text, 96, L"%ls failed (0x%08lX)", what, static_cast<unsigned long>(hr));
    return text;
}

}  // namespace

bool WicJpegDecoder::Decode(const std::uint8_t* data, std::size_t size, rfb::PixelBuffer& target, const rfb::Rect& area) {
    // The upper limit keeps the later cast of size to DWORD lossless.
    if (size == 0 || size > 0x7fffffff || !target.Contains(area)) return false;
    // After a failed creation factory_ stays empty, so the next picture tries again.
    if (!factory_) factory_ = MakeFactory();
    if (!factory_) return false;
    ComRef<IWICStream> stream;
    if (FAILED(factory_->CreateStream(stream.Out()))) return false;
    // The stream reads the caller's bytes in place, without a copy, so data must stay valid until
    // the pixels are copied below.
    if (FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size)))) return false;
    ComRef<IWICBitmapDecoder> decoder;
    if (FAILED(factory_->CreateDecoderFromStream(stream.Get(), &GUID_VendorMicrosoft, WICDecodeMetadataCacheOnDemand,
                                                 decoder.Out()))) {
        return false;
    }
    GUID container{};
    // WIC picks a codec by the content, so a PNG or BMP would get this far too; only JPEG may
    // pass.
    if (FAILED(decoder->GetContainerFormat(&container)) || container != GUID_ContainerFormatJpeg) return false;
    ComRef<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.Out()))) return false;
    UINT width = 0;
    UINT height = 0;
    // The picture must fill the area exactly, because the copy below uses the picture's size and
    // only the area was checked against the target.
    if (FAILED(frame->GetSize(&width, &height)) || width != static_cast<UINT>(area.width) ||
        height != static_cast<UINT>(area.height)) {
        return false;
    }
    ComRef<IWICFormatConverter> converter;
    if (FAILED(factory_->CreateFormatConverter(converter.Out()))) return false;
    if (FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom))) {
        return false;
    }
    // BGRX in memory is the framebuffer's own layout: copy straight in.
    std::uint32_t* first = target.Row(area.y) + area.x;
    const UINT strideBytes = static_cast<UINT>(target.Stride() * 4);
    // The last row counts only its own pixels, not a full stride, so the size ends at the
    // rectangle's last pixel. With a stride of 1920, a 64x16 area gives 7680 * 15 + 256 = 115456
    // bytes.
    const UINT bufferBytes = strideBytes * (height - 1) + width * 4;
    WICRect all{0, 0, static_cast<INT>(width), static_cast<INT>(height)};
    if (FAILED(converter->CopyPixels(&all, strideBytes, bufferBytes, reinterpret_cast<BYTE*>(first)))) return false;
    for (int y = 0; y < area.height; ++y) {
        std::uint32_t* row = target.Row(area.y + y) + area.x;
        // The fourth byte of 32bppBGR carries no defined value, so it is cleared to keep pixels as
        // 0x00RRGGBB.
        for (int x = 0; x < area.width; ++x) row[x] &= 0x00ffffffu;
    }
    return true;
}

std::wstring SavePng(const std::wstring& path, const std::uint32_t* pixels, int width, int height, std::size_t stride) {
    ComRef<IWICImagingFactory> factory = MakeFactory();
    if (!factory) return L"The imaging component is not available.";
    ComRef<IWICStream> stream;
    HRESULT hr = factory->CreateStream(stream.Out());
    // From here hr carries the first failure along: each later step runs only while it holds
    // success.
    if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    if (FAILED(hr)) return HresultText(L"Creating the file", hr);
    ComRef<IWICBitmapEncoder> encoder;
    hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Out());
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> properties;
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(frame.Out(), properties.Out());
    if (SUCCEEDED(hr)) hr = frame->Initialize(properties.Get());
    if (SUCCEEDED(hr)) hr = frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height));
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    // SetPixelFormat may succeed yet put another format in its argument; the rows packed below fit
    // 24-bit BGR only.
    if (SUCCEEDED(hr) && format != GUID_WICPixelFormat24bppBGR) hr = E_FAIL;
    if (FAILED(hr)) return HresultText(L"Starting the PNG encoder", hr);
    const UINT rowBytes = static_cast<UINT>(width) * 3;
    std::vector<BYTE> row(rowBytes);
    for (int y = 0; y < height && SUCCEEDED(hr); ++y) {
        const std::uint32_t* source = pixels + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            // Blue goes first: 0x00112233 becomes the bytes 33 22 11.
            row[x * 3 + 0] = static_cast<BYTE>(source[x]);
            row[x * 3 + 1] = static_cast<BYTE>(source[x] >> 8);
            row[x * 3 + 2] = static_cast<BYTE>(source[x] >> 16);
        }
        hr = frame->WritePixels(1, rowBytes, rowBytes, row.data());
    }
    // The frame has to be committed before the encoder, which then finishes the file.
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    if (FAILED(hr)) return HresultText(L"Writing the PNG file", hr);
    return {};
}

}  // namespace viewer
