program p;
var v, w, u: Variant;
    i: Integer;

procedure Retype(var a: Variant);
begin
  a := 7;
  Print(a + 1);
  a := 'back';
  Print(a + '!');
end;

function Fresh: Variant;
var never: Variant;
begin
  Result := 'held';
  Result := never;
end;

begin
  v := 'text';
  w := v;
  v := 5;
  Print(w);
  Print(v + 1);
  Print(TypeOf(v));
  v := w;
  Print(v + '!');
  Print(TypeOf(v));
  w := 2.5;
  Print(v);
  Print(w);
  Retype(v);
  Print(v);
  Print(TypeOf(v));
  v := [1, 'two'];
  w := v;
  v := 3;
  Print(w);
  Print(v);
  u := v;
  v := w;
  w := u;
  Print(v);
  Print(w);
  v := True;
  u := v;
  v := 'after';
  Print(u);
  Print(v);
  Print(TypeOf(Fresh));
  for i := 1 to 4 do begin
    if i mod 2 = 0 then v := 'even' else v := i * 10;
    w := v;
    u := w;
    v := 0;
    Print(u);
  end;
  Print(w);
end.
