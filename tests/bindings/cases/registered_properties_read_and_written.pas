program p;
{ Properties the bindings register, read and written in expressions, in
  loops and on objects that are not there: a property without a setter
  takes nothing, and an object that is nil fails with the getter's or the
  setter's own error, named at the instruction that wrote it. }
function CountOfNil: Integer;
var M: TStringList;
begin
  Result := M.Count;
end;
var L: TStringList; i, c: Integer;
begin
  L := L.Create;
  L.Text := 'a'#13#10'b';
  c := 0;
  for i := 1 to 3 do c := c + L.Count;
  Out(c);
  L.Count := 7;
  Out(L.Count);
  L.Text := L.Text + 'c';
  Out(L.Count);
  Out(L.Strings[2]);
  Try('CountOfNil');
  L.Free;
  L := nil;
  L.Text := 'x';
end.
