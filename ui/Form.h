#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/AlignLayout.h"
#include "ui/Handles.h"
#include "ui/Palette.h"
#include "ui/StyleManager.h"
#include "ui/WindowBase.h"

// A font as the design gives it: face and height in pixels at 96 DPI.
struct FontSpec {
    std::wstring face = L"Segoe UI";
    int pixelHeight = 14;
    bool bold = false;
    bool operator==(const FontSpec&) const = default;
};

// Where a control goes in its parent, at 96 DPI: Align and margins as a
// form lays them out, the design rectangle giving the position (Align::None)
// or the kept height or width.
struct Placement {
    Align align = Align::None;
    Rect design;
    Margins margins;
    bool alignWithMargins = false;
};

enum class ControlKind { Edit, PasswordEdit, ComboList, ComboEdit, PushButton, CheckBox, RadioButton, StaticText, Panel };

class Form;
class PanelWindow;

// A native child control of a form (edit, combo box, button, static text),
// or a panel that groups controls. Handlers run on the UI thread.
class Control {
public:
    Control(Form& form, ControlKind kind, int id, Control* parent);
    ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    HWND Hwnd() const { return hwnd_; }
    ControlKind Kind() const { return kind_; }
    int Id() const { return id_; }
    Control* Parent() const { return parent_; }

    Placement placement;
    FontSpec font;  // change it with SetFont
    std::function<void()> onClick;
    std::function<void()> onChange;

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    std::u16string Text() const;
    void SetText(std::u16string_view text);
    bool Checked() const;
    void SetChecked(bool checked);
    // The grey text an empty edit or combo box shows.
    void SetCueBanner(std::u16string_view text);
    void SetHint(std::u16string_view hint);
    void SetFont(FontSpec wanted);
    const std::u16string& Hint() const { return hint_; }
    void AddItem(std::u16string_view item);  // combo boxes
    // Presses the control as the user would: handlers run as for a click.
    void Click();

    Rect Bounds() const { return bounds_; }  // device pixels, in the parent's client area

    // Panels: a background of their own (else the style's window colour)
    // and drawing of their own on top of it.
    void SetBackground(Color color);
    const Color* Background() const { return hasBackground_ ? &background_ : nullptr; }
    std::function<void(HDC dc, const Rect& client)> onPaint;
    // Drawn as Windows draws it whatever the style (the style chooser).
    bool systemLook = false;
    // A check box or radio button the style draws (see Form::DrawButton):
    // the control keeps its check mark itself.
    bool DrawnByStyle() const { return drawnByStyle_; }

private:
    friend class Form;
    // A click on a check box or radio button the style draws: what the
    // native control would do to the marks.
    void ToggleForClick();
    Form& form_;
    ControlKind kind_;
    int id_;
    Control* parent_;
    UniqueWindow window_;                 // a native control's window
    std::unique_ptr<PanelWindow> panel_;  // or a panel's
    HWND hwnd_ = nullptr;
    bool visible_ = true;
    bool drawnByStyle_ = false;
    bool checked_ = false;
    std::u16string hint_;
    Rect bounds_;
    bool hasBackground_ = false;
    Color background_;
    UniqueBrush backgroundBrush_;
};

// A top-level window of controls laid out by Align and margins: the main
// window's building block and every dialog. Shown modally it returns OK or
// Cancel; closing it is Cancel.
class Form : public WindowBase {
public:
    enum class ModalResult { None, Ok, Cancel };

    Form();
    ~Form() override;

    // Builds the window (hidden) with a client area of the given size at 96
    // DPI, scaled to the owner's DPI, centred on the owner or the screen.
    void CreateForm(HWND owner, std::u16string_view caption, Size clientAt96, const FontSpec& font,
                    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, DWORD exStyle = WS_EX_DLGMODALFRAME);

    Control& AddControl(ControlKind kind, Control* parent = nullptr, std::u16string_view text = u"");
    const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }

    // The button Enter presses.
    void SetDefaultButton(Control* button);

    ModalResult ShowModal();
    void EndModal(ModalResult result);
    // Tests act on a dialog that the program opens itself: the hook runs
    // (from the message queue) once the form is shown modally.
    static void SetModalHookForTesting(std::function<void(Form&)> hook);
    ModalResult Result() const { return result_; }

    unsigned Dpi() const { return dpi_; }
    int Scale(int pixelsAt96) const { return ScaleForDpi(pixelsAt96, dpi_); }

    // Lays the controls out again (after a change of visibility or sizes).
    void Relayout();
    // The height at 96 DPI that the visible top- and bottom-aligned controls
    // need: forms that size themselves to their controls use it.
    int DesignHeightOfAlignedControls() const;
    void SetClientSizeAt96(Size size);

    HFONT FontFor(const FontSpec& wanted);

    // The height at 96 DPI that a static text needs for all of its text,
    // wrapped at words within a width in device pixels.
    int WrappedTextHeightAt96(const Control& text, int widthPixels);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Paints the form's background and its own drawing (behind the controls).
    virtual void PaintBackground(HDC dc, const RECT& client);
    // The part of the client area the aligned controls share (a form with a
    // title bar of its own keeps that strip), and a hook run after each
    // layout for windows the form places itself.
    virtual Rect LayoutArea(const Rect& client) const { return client; }
    virtual void AfterLayout() {}
    // The control that gets the keyboard when the form opens; when the form
    // is activated again, focus goes back to where it was.
    virtual HWND FirstFocus() const { return nullptr; }

private:
    void LayoutChildren(Control* parent, const Rect& area);
    Control* FindControl(int id) const;
    void ApplyFonts();
    void RefreshStyle();
    LRESULT ColorControl(UINT message, HDC dc, HWND control);
    void DrawButton(const DRAWITEMSTRUCT& item);
    void DrawCheckMark(const DRAWITEMSTRUCT& item, const Control& control);

    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<std::pair<FontSpec, UniqueFont>> fonts_;
    UniqueBrush windowBrush_;
    UniqueBrush editBrush_;
    UniqueWindow tooltip_;
    Control* defaultButton_ = nullptr;
    HWND lastFocus_ = nullptr;
    ModalResult result_ = ModalResult::None;
    unsigned dpi_ = 96;
    FontSpec formFont_;
    int nextId_ = 1000;
    StyleSubscription styleSubscription_;
    friend class Control;
};
