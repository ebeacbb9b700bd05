program p;
procedure TNoSuch.Foo;
begin
end;
begin
end.
