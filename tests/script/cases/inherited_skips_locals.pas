program p;
type
  TBox = class
    x: Integer;
    procedure Fill;
  end;

procedure TBox.Fill;
var x: Integer;
begin
  x := 1;
  inherited x := 2;
  Print(x);
  Print(inherited x);
end;

var b: TBox;
begin
  b := New('TBox');
  b.Fill;
  Print(b.x);
  Free(b);
end.
